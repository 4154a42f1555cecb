/*
 * Game-side start-up, event and sound-controller steps, each recording its step name through
 * RecordStep as it runs. SetEngineDefaults writes fixed settings. GameInit creates the sound
 * controller and player settings once, registers script functions and runs the main-loop script
 * when the window manager has a script, and fails once after FailNextGameInit. OnAppMessage
 * answers from the installed hook when there is one, and always passes the event to the window
 * manager.
 */
#include "core/app/GameSeams.h"

#include <string>

#include "core/foundation/Settings.h"
#include "core/app/StepRecorder.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/gui/TLoadingScreen.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/script/TScriptPlatform.h"

using namespace VK50;

namespace {

std::function<bool(const TInputEvent&)>& EventHook() {
  static std::function<bool(const TInputEvent&)> hook;
  return hook;
}

constexpr const char* kMainLoopScript = "scripts/base/mainloop.lua";

bool sFailNextGameInit = false;
TSoundContoller* sSoundController = nullptr;

}  // namespace

TPlayerSettings* TPlayerSettings::sInstance = nullptr;

void SetEngineDefaults() {
  RecordStep("SetEngineDefaults");
  SetSetting("gamename", GetSetting("gamenamece", ""));
  SetSetting("vsync", "1");
  SetSetting("softwaretextureculling", "1");
  const char* handle = "velvork-skeleton";
  SetSetting("qvgamehandle", handle);
  // For i = 1 and 2 this writes, e.g., qvgamemodename1 = velvork-skeleton_gamemode1.
  for (int i = 1; i <= 2; ++i) {
    SetSetting(TString::Printf("%s%d", "qvgamemodename", i), TString::Printf("%s_gamemode%d", handle, i));
  }
  for (int i = 1; i <= 2; ++i) {
    SetSetting(TString::Printf("%s%d", "qvgamemedalname", i), TString::Printf("%s_medal%d", handle, i));
  }
}

bool GameInit(const TString& commandLine) {
  RecordStep(std::string("GameInit ") + commandLine.Data());
  TSoundContoller::Create();
  TPlatform* platform = TApplication::GetPlatform();
  TWindowManager* manager = platform != nullptr ? platform->GetWindowManager() : nullptr;
  if (manager != nullptr && manager->GetScript() != nullptr) {
    RegisterPlatformGameFunctions(manager->GetScript()->GetState(), platform->GetScriptServices());
    RecordStep("RegisterPlatformGameFunctions");
  }
  // Created on the first GameInit only; later calls keep that instance.
  if (TPlayerSettings::sInstance == nullptr) TPlayerSettings::sInstance = new TPlayerSettings;
  ApplyDisplaySettings(false, true);
  TLoadingScreen::Get();
  RecordStep(kMainLoopScript);
  // The game's flow: a chunk that answers a function goes on as the GUI
  // script's coroutine. A game folder without the file starts no flow.
  if (manager != nullptr && manager->GetScript() != nullptr) manager->GetScript()->RunFile(kMainLoopScript);
  // The flag is cleared before answering false, so only the next GameInit after FailNextGameInit
  // fails.
  if (sFailNextGameInit) {
    sFailNextGameInit = false;
    return false;
  }
  return true;
}

void FailNextGameInit() { sFailNextGameInit = true; }

bool TGame::OnAppMessage(TInputEvent& event) {
  // The answer is taken before the window manager handles the event.
  const bool keep = EventHook() ? EventHook()(event) : event.type != 0;
  if (TWindowManager* manager = TWindowManager::Get()) manager->HandleInput(event);
  return keep;
}

void TGame::SetEventHook(std::function<bool(const TInputEvent&)> hook) { EventHook() = std::move(hook); }

void TSoundContoller::Create() {
  // A second Create keeps the existing controller and records no step.
  if (sSoundController != nullptr) return;
  sSoundController = new TSoundContoller;
  RecordStep("TSoundContoller");
}

void TSoundContoller::Destroy() {
  if (sSoundController == nullptr) return;
  delete sSoundController;
  sSoundController = nullptr;
  RecordStep("TSoundContoller::Destroy");
}

bool TSoundContoller::Exists() { return sSoundController != nullptr; }
