/*
 * Supplies the engine shell's hooks and runs the game's side of start-up and shutdown.
 * SetEngineDefaults writes settings before the engine starts. GameInit then builds the
 * process-wide game objects in a fixed order and records each step; every Lua registration is
 * skipped when the GUI script has no state. GameShutdown deletes the loading screen, the sound
 * controller and the settings object. LoadStringTables feeds string assets to the platform's
 * string table.
 */
#include "game/session/GameStartup.h"

#include <ctime>
#include <string>

#include "core/app/StepRecorder.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/Settings.h"
#include "core/gui/TLoadingScreen.h"
#include "core/gui/TLuaConsole.h"
#include "core/text/TStringTable.h"
#include "core/gui/TWindowManager.h"
#include "core/render/TRenderer.h"
#include "core/script/LuaUtils.h"
#include "game/achievements/AchievementBindings.h"
#include "game/achievements/TAchievementsManager.h"
#include "game/session/GameMetrics.h"
#include "game/ui/TCredits.h"
#include "game/ui/TCustomCursor.h"
#include "game/session/GameWindowTypes.h"
#include "game/session/TGame.h"
#include "game/base/TSettings.h"
#include "game/base/TSoundContoller.h"
#include "product.h"
#include "game/fx/TFxEmitter.h"
#include "game/items/ISpyFunctions.h"
#include "game/items/TGameTaskManager.h"
#include "game/physics/Box2dModule.h"
#include "platform/win32.h"

using VK50::RecordStep;
using VK50::TString;

namespace {

// The base of the game handle and of the mode and medal names built in SetEngineDefaults.
constexpr const char* kSkeletonHandle = "velvork-skeleton";

// Null when there is no platform, and then both callers skip their work.
VK50::TStringTable* PlatformStrings() {
  VK50::TPlatform* platform = VK50::TApplication::GetPlatform();
  return platform != nullptr ? platform->GetStringTable() : nullptr;
}

}  // namespace

VK50::TGameHooks GameHooks() {
  return {SetEngineDefaults, GameInit, GameShutdown, GameOnAppMessage, &TGame::OnStopRequest};
}

void SetEngineDefaults() {
  RecordStep("SetEngineDefaults");
  // A settings file that does not read names neither the game nor its
  // publisher: the game's own names (those of assets/settings.xml) keep the
  // user folder, with the profiles and the log, where it always is.
  if (VK50::SettingsFileDamaged()) {
    VK50::SetSetting("publisher", HM_PUBLISHER);
    VK50::SetSetting("gamenamece", HM_PRODUCT_NAME);
  }
  // "gamename" copies "gamenamece", so after a damaged settings file it becomes the product name
  // set just above; with neither set it is empty.
  VK50::SetSetting("gamename", VK50::GetSetting("gamenamece", ""));
  VK50::SetSetting("vsync", "1");
  VK50::SetSetting("softwaretextureculling", "1");
  // The preferences key ("encryptionkey") is not compiled in: it comes from
  // assets/settings.xml, and nothing logs it.
  VK50::SetSetting("qvgamehandle", kSkeletonHandle);
  // "qvgamemodename1" gets "velvork-skeleton_gamemode1", and index 2 follows the same pattern.
  for (int i = 1; i <= 2; ++i) {
    VK50::SetSetting(TString::Printf("%s%d", "qvgamemodename", i), TString::Printf("%s_gamemode%d", kSkeletonHandle, i));
  }
  // "qvgamemedalname1" gets "velvork-skeleton_medal1", and likewise for 2.
  for (int i = 1; i <= 2; ++i) {
    VK50::SetSetting(TString::Printf("%s%d", "qvgamemedalname", i), TString::Printf("%s_medal%d", kSkeletonHandle, i));
  }
}

// Returns true on every path, so a step that fails here does not make the host window destroy
// itself.
bool GameInit(const TString& commandLine) {
  RecordStep(std::string("GameInit ") + commandLine.Data());
  VK50::TWindowScript* script = VK50::GetGuiScript();
  lua_State* state = script != nullptr ? script->GetState() : nullptr;

  TSoundContoller::Create();

  // Opens the math library the way Lua's own loader does, by calling luaopen_math with the library
  // name as its one argument.
  if (state != nullptr) {
    lua_pushcfunction(state, luaopen_math);
    lua_pushstring(state, LUA_MATHLIBNAME);
    lua_call(state, 1, 0);
    RecordStep("luaopen_math");
  }

  // Seeds the runtime's random generator with the current time, so that launches differ.
  crt_srand(static_cast<unsigned>(std::time(nullptr)));
  RecordStep("srand");

  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  for (const char* option : {"mac_use_hw_cursors", "new_subtractive", "new_render_blend"}) {
    renderer->SetOption(option, "1");
    RecordStep(std::string("TRenderer::SetOption ") + option + "=1");
  }

  if (VK50::TStringTable* strings = PlatformStrings()) {
    VK50::SetSetting("windowtitle", strings->GetString("windowtitleCE"));
    RecordStep("windowtitle");
  }

  DefineGameMetricsSession();

  AttachAchievementsToSettings();
  AttachCustomCursorToSettings();
  TSettings::Set(new TSettings);
  RecordStep("TSettings");
  TSettings::Get()->ApplyStartupSettings();

  RegisterGameWindowTypes();
  RecordStep("RegisterGameWindowTypes");

  // Each registration below needs the GUI script's state and is skipped as a whole without one.
  if (state != nullptr) {
    VK50::LuaUtils::RegisterWeakValuesMeta(state);
    RecordStep("RegisterWeakValuesMeta");
    RegisterEmitterFxFunctions(state);
    RegisterISpyFunctions(state);
    RegisterStartupFunctions(state);
    RecordStep("RegisterStartupFunctions");
    RegisterBox2dModule(state);
  }
  // Called for its side effect alone; the returned reference is discarded.
  TGameTaskManager::Get();
  RecordStep("TGameTaskManager::Get");

  // The manager is created even without a Lua state; only its script bindings need one.
  TAchievementsManager* achievements = TAchievementsManager::Create();
  if (state != nullptr) {
    RegisterAchievementBindings(script, achievements);
    RegisterCreditsBindings(state);
  }

  VK50::TLoadingScreen* loading = VK50::TLoadingScreen::Get();
  loading->RunScript(kLoadingScreenScript);
  RecordStep(std::string("TLoadingScreen::RunScript ") + kLoadingScreenScript);

  LoadStringTables();
  RecordStep("LoadStringTables");

  // A chunk that answers a function goes on as the GUI script's coroutine; a
  // game folder without the file starts no flow (the failure is logged).
  RecordStep(kMainLoopScript);
  if (script != nullptr) script->RunFile(kMainLoopScript);

  VK50::TLuaConsoleWindow::Open();
  RecordStep("TLuaConsoleWindow::Open");
  return true;
}

// Objects are torn down in this order: the loading screen, the sound controller, then the
// settings.
void GameShutdown() {
  if (VK50::TLoadingScreen* loading = VK50::TLoadingScreen::GetExisting()) {
    delete loading;
    RecordStep("~TLoadingScreen");
  }
  TSoundContoller::Destroy();
  if (TSettings* settings = TSettings::Get()) {
    // The global is cleared before the delete, so nothing that reaches TSettings::Get while the
    // object is destroyed gets it.
    TSettings::Set(nullptr);
    delete settings;
  }
}

bool GameOnAppMessage(VK50::TInputEvent& event) { return TGame::OnAppMessage(event); }

void SetGameEventHook(std::function<bool(const VK50::TInputEvent&)> hook) { TGame::SetEventHook(std::move(hook)); }

// Returns at once without a string table; otherwise FindNextAsset hands back one name under
// "strings/" per call until it answers false.
void LoadStringTables() {
  VK50::TStringTable* strings = PlatformStrings();
  if (strings == nullptr) return;
  TString name;
  while (VK50::FindNextAsset("strings/", name, false)) {
    const int length = name.ByteLength();
    // Only names ending exactly in ".xml" pass: "ui.xml" is parsed, while "ui.XML" and names under
    // four bytes are skipped. The length check keeps the suffix pointer inside the name.
    if (length < 4 || std::string(name.Data() + length - 4) != ".xml") continue;
    RecordStep(std::string("LoadStringTable ") + name.Data());
    strings->ParseXml(name);
  }
}
