// The global Lua functions the game's start registers in the GUI script, in
// one table, in their order.
#include <iterator>
#include <string_view>
#include <vector>

#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TFile.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/ScriptValueLog.h"
#include "core/text/TStringTable.h"
#include "core/gui/TText.h"
#include "core/gui/TWindowManager.h"
#include "core/render/TRenderer.h"
#include "core/script/LuaBinding.h"
#include "core/script/TScript.h"
#include "core/script/TScriptPlatform.h"
#include "game/session/GameFileFunctions.h"
#include "game/session/GameStartup.h"
#include "game/base/GameWindowLookup.h"
#include "game/base/LuaVariables.h"
#include "game/session/StrategyGuide.h"
#include "game/session/TGame.h"
#include "game/base/TSettings.h"
#include "game/base/TSoundContoller.h"

using VK50::TString;
using VK50::TWindow;
using VK50::TWindowManager;

namespace {

// The window manager's screen, or null when there is no manager.
TWindow* RootWindow() {
  TWindowManager* manager = TWindowManager::Get();
  return manager != nullptr ? manager->GetScreen() : nullptr;
}

void InitEngine() {}
bool IsCollectorsEdition() { return true; }
bool IsSurvey() { return false; }

void ToggleFps() { VK50::TRenderer::GetInstance()->ToggleFps(); }

TString GetTopModalName() {
  TWindowManager* manager = TWindowManager::Get();
  TWindow* top = manager != nullptr ? manager->GetTopWindow() : nullptr;
  return top != nullptr ? top->GetName() : TString();
}

void SendGameMessage(TString message) {
  // Only the exact text quit acts: it stops the sounds, then returns to the main menu.
  if (!(message == TString("quit"))) return;
  Audio_KillSounds();
  QuitToMainMenu();
}

bool IsWindowEnabled(TString name) {
  TWindow* window = FindWindowInGame(RootWindow(), name);
  // True only when the window exists below the screen and is shown.
  return window != nullptr && window->IsShown();
}

void Execute(TString fileName) {
  if (VK50::TScript* script = VK50::GetGuiScript()) script->RunFile(fileName);
}

void ExecuteString(TString text) {
  if (VK50::TScript* script = VK50::GetGuiScript()) VK50::DoLuaString(script, text.Data());
}

void LoadStringTable(TString name) {
  VK50::TPlatform* platform = VK50::TApplication::GetPlatform();
  if (platform != nullptr && platform->GetStringTable() != nullptr) platform->GetStringTable()->ParseXml(name);
}

int Trace(lua_State* state) {
  {
    lua_Debug frame{};
    TString source;
    int line = 0;
    // Level 1 is the Lua function that called trace. Without that frame, the source stays empty
    // and the line stays 0.
    if (lua_getstack(state, 1, &frame) != 0 && lua_getinfo(state, "Sl", &frame) != 0) {
      source = frame.source != nullptr ? frame.source : "";
      line = frame.currentline;
    }
    // The first argument as text; when it is empty, only the location is logged.
    const TString message = VK50::LuaUtils::ToString(state, 1);
    if (message.HasText()) {
      VK50::Log(VK50::FormatString("TRACEPOINT: \"%s[line: %d]\" - %s", VK50::MessageForLog(source), line,
                                   VK50::MessageForLog(message)));
    } else {
      // A chunk run from a text has that text as its source.
      VK50::Log(VK50::FormatString("TRACEPOINT: \"%s[line: %d]\"", VK50::MessageForLog(source), line));
    }
  }
  // Returns no values to Lua.
  return 0;
}

void InstallPlatformFunctions(lua_State* state) {
  VK50::TPlatform* platform = VK50::TApplication::GetPlatform();
  if (platform != nullptr) VK50::RegisterPlatformGameFunctions(state, platform->GetScriptServices());
}

template <auto Function>
void Push(lua_State* state) {
  // Pushes the function wrapped as a Lua closure; RegisterStartupFunctions then stores it under
  // the entry's name.
  VK50::LuaPushClosure(state, Function);
}

// "InstallScreenSaver" and "OpenBrowser" are the platform's own functions:
// the entry named "InstallScreenSaver" registers both.
const TStartupFunction kFunctions[] = {
    {"InitEngine", &Push<&InitEngine>},
    {"IsCollectorsEdition", &Push<&IsCollectorsEdition>},
    {"IsSurvey", &Push<&IsSurvey>},
    {"ToggleFps", &Push<&ToggleFps>},
    {"GetTopModalName", &Push<&GetTopModalName>},
    {"SendGameMessage", &Push<&SendGameMessage>},
    {"IsWindowEnabled", &Push<&IsWindowEnabled>},
    {"execute", &Push<&Execute>},
    {"ExecuteString", &Push<&ExecuteString>},
    {"LoadStringTable", &Push<&LoadStringTable>},
    {"SetWelcomeName", &Push<&SetWelcomeName>},
    {"trace", &Push<&Trace>},
    {"CopyFile", &Push<&CopyGameFile>},
    {"CopyFolder", &Push<&CopyGameFolder>},
    {"FillExclusionVariables", &Push<&FillExclusionVariables>},
    {"LoadGuideIntoTable", &Push<&LoadGuideIntoTable>},
    {"IsSaveNoticeDue", &Push<&TGame::IsSaveNoticeDue>},
    {"InstallScreenSaver", nullptr},
    {"OpenBrowser", nullptr},
};

std::vector<TStartupFunction>& AddedFunctions() {
  // A function-local static, so the list exists on first use no matter when AddStartupFunction is
  // first called.
  static std::vector<TStartupFunction> functions;
  return functions;
}

}  // namespace

// A name added again keeps its first position and name pointer and only gets the new push. A new
// name is appended and registered after the fixed table and the platform functions.
void AddStartupFunction(const char* name, void (*push)(lua_State* state)) {
  for (TStartupFunction& function : AddedFunctions()) {
    if (std::string_view(function.name) == name) {
      function.push = push;
      return;
    }
  }
  AddedFunctions().push_back({name, push});
}

void RegisterStartupFunctions(lua_State* state) {
  for (const TStartupFunction& function : kFunctions) {
    // Null entries are skipped here and only hold their names for the count and name lookups.
    if (function.push == nullptr) continue;
    function.push(state);
    VK50::LuaRawSetGlobal(state, function.name);
  }
  // The platform functions go between the fixed and the added ones, so an added global of the same
  // name overwrites the platform's.
  InstallPlatformFunctions(state);
  for (const TStartupFunction& function : AddedFunctions()) {
    function.push(state);
    VK50::LuaRawSetGlobal(state, function.name);
  }
}

// Null entries count too: 19 fixed entries plus however many were added.
int GetStartupFunctionCount() { return static_cast<int>(std::size(kFunctions) + AddedFunctions().size()); }

const char* GetStartupFunctionName(int index) {
  if (index < 0 || index >= GetStartupFunctionCount()) return nullptr;
  const int own = static_cast<int>(std::size(kFunctions));
  // Fixed names come first, so with 19 fixed entries, index 19 is the first added name; an index
  // out of range gives null.
  return index < own ? kFunctions[index].name : AddedFunctions()[index - own].name;
}

void SetWelcomeName() {
  TWindow* welcome = TWindow::FindChild(RootWindow(), "welcome", -1);
  if (welcome == nullptr) return;
  TSettings* settings = TSettings::Get();
  // Without settings or a current user, the welcome window is hidden.
  if (settings == nullptr || !settings->HasCurrentUser()) {
    welcome->SetFlag(VK50::kWindowVisible, false);
    return;
  }
  welcome->SetFlag(VK50::kWindowVisible, true);
  VK50::TText* text = VK50::CastToText(welcome);
  VK50::TPlatform* platform = VK50::TApplication::GetPlatform();
  if (text != nullptr && platform != nullptr && platform->GetStringTable() != nullptr) {
    // The text is the string table's welcome entry, formatted with the current user's name.
    text->SetText(platform->GetStringTable()->GetString("welcome", settings->GetCurrentUserName()));
  }
}

bool CopyGameFile(TString destination, TString source) {
  // The script passes the destination first, while the copy helper takes the source first.
  return GameFileApi::CopyFileByName(source, destination, "CopyFile");
}

bool CopyGameFolder(TString destination, TString source) {
  // Each asset name found has its first source-length characters replaced by destination; for
  // example, source "a/", asset "a/b.txt" and destination "c/" give "c/b.txt". The result is true
  // when at least one file was copied.
  const int skip = source.Length();
  int copied = 0;
  TString name;
  while (VK50::FindNextAsset(source, name, false)) {
    if (CopyGameFile(destination + name.Substring(skip), name)) ++copied;
  }
  return copied > 0;
}
