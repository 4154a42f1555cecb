#include "tests/common/GameStandIns.h"

#include <string>

#include "core/app/StepRecorder.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/Settings.h"
#include "core/gui/TLoadingScreen.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/script/TScriptPlatform.h"

using namespace VK50;

namespace {

std::function<bool(const TInputEvent&)>& EventHook() {
  // A function-local static, created on first use and shared by every test in the process; it
  // stays set until replaced.
  static std::function<bool(const TInputEvent&)> hook;
  return hook;
}

bool sFailNextGameInit = false;
bool sSoundController = false;
bool sPlayerSettings = false;

void SetEngineDefaults() {
  RecordStep("SetEngineDefaults");
  // gamename copies gamenamece, or becomes empty when the settings file lacks it.
  SetSetting("gamename", GetSetting("gamenamece", ""));
  SetSetting("vsync", "1");
  SetSetting("softwaretextureculling", "1");
  const char* handle = "velvork-skeleton";
  SetSetting("qvgamehandle", handle);
  for (int i = 1; i <= 2; ++i) {
    // With i = 1 this sets "qvgamemodename1" to "velvork-skeleton_gamemode1"; medal names follow
    // the same pattern below.
    SetSetting(TString::Printf("%s%d", "qvgamemodename", i), TString::Printf("%s_gamemode%d", handle, i));
  }
  for (int i = 1; i <= 2; ++i) {
    SetSetting(TString::Printf("%s%d", "qvgamemedalname", i), TString::Printf("%s_medal%d", handle, i));
  }
}

bool GameInit(const TString& commandLine) {
  RecordStep(std::string("GameInit ") + commandLine.Data());
  // The flag records the sound controller step once per init/shutdown pair; GameShutdown clears
  // it.
  if (!sSoundController) {
    sSoundController = true;
    RecordStep("TSoundContoller");
  }
  TPlatform* platform = TApplication::GetPlatform();
  TWindowManager* manager = platform != nullptr ? platform->GetWindowManager() : nullptr;
  // Registration and its step happen only when a platform, its window manager and that manager's
  // script all exist.
  if (manager != nullptr && manager->GetScript() != nullptr) {
    RegisterPlatformGameFunctions(manager->GetScript()->GetState(), platform->GetScriptServices());
    RecordStep("RegisterPlatformGameFunctions");
  }
  sPlayerSettings = true;
  ApplyDisplaySettings(false, true);
  TLoadingScreen::Get();
  RecordStep("scripts/base/mainloop.lua");
  if (manager != nullptr && manager->GetScript() != nullptr) manager->GetScript()->RunFile("scripts/base/mainloop.lua");
  // The flag is cleared before failing, so only one init fails, and only after all its steps have
  // been recorded.
  if (sFailNextGameInit) {
    sFailNextGameInit = false;
    return false;
  }
  return true;
}

void GameShutdown() {
  // GetExisting, unlike Get, does not create a loading screen just to delete it.
  if (TLoadingScreen* loading = TLoadingScreen::GetExisting()) {
    delete loading;
    RecordStep("~TLoadingScreen");
  }
  if (sSoundController) {
    sSoundController = false;
    RecordStep("TSoundContoller::Destroy");
  }
  if (sPlayerSettings) {
    sPlayerSettings = false;
    RecordStep("~TPlayerSettings");
  }
}

bool GameOnAppMessage(TInputEvent& event) {
  // The window manager gets the event whatever the answer is.
  const bool keep = EventHook() ? EventHook()(event) : event.type != 0;
  if (TWindowManager* manager = TWindowManager::Get()) manager->HandleInput(event);
  return keep;
}

}  // namespace

TGameHooks StandInHooks() { return {SetEngineDefaults, GameInit, GameShutdown, GameOnAppMessage}; }

void SetStandInEventHook(std::function<bool(const TInputEvent&)> hook) { EventHook() = std::move(hook); }

void FailNextGameInit() { sFailNextGameInit = true; }
