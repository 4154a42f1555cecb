// Stand-ins for the game's side of start-up, the frame and shutdown, until the
// game core lands. Game code: outside VK50. Each records its step by name
// (StepRecorder.h).
//
// Seam and the step it stands for:
// - SetEngineDefaults: process start, second step (after the settings file):
//   "gamename" from "gamenamece", "vsync", "softwaretextureculling",
//   "qvgamehandle" and the numbered mode and medal names. The preferences
//   key "encryptionkey" is not set here: it comes from assets/settings.xml.
// - GameInit: the game start inside the host window's creation. Makes the
//   sound controller, binds the game's platform functions ("OpenBrowser",
//   "InstallScreenSaver") in the GUI script, applies the display settings
//   as the player settings will (windowed, letterbox on), so that the
//   window is shown, makes the loading screen and runs
//   "scripts/base/mainloop.lua" in the GUI script (nothing when the game
//   folder has no such file).
// - TGame::OnAppMessage: the game's event hook. Answers false to the close
//   request (type 0), so that closing the window ends the program, and true
//   to every other event.
// - TSoundContoller::Destroy, TPlayerSettings: deleted by the host shutdown
//   after the loading screen (VK50::TLoadingScreen, made here), in that order:
//   loading screen, sound controller, player settings.
#pragma once

#include <functional>

#include "core/app/EngineSeams.h"
#include "core/foundation/TString.h"

void SetEngineDefaults();
bool GameInit(const VK50::TString& commandLine);

class TGame {
 public:
  static bool OnAppMessage(VK50::TInputEvent& event);
  // Test hook: when set, sees every event and gives the answer in place of
  // the stand-in's own.
  static void SetEventHook(std::function<bool(const VK50::TInputEvent&)> hook);
};

class TSoundContoller {
 public:
  static void Create();
  static void Destroy();
  static bool Exists();
};

class TPlayerSettings {
 public:
  static TPlayerSettings* sInstance;
};

// Test hook: the next GameInit answers false after its steps.
void FailNextGameInit();
