// Stand-ins for the game's hooks (core/app/GameHooks.h) in the shell's own
// tests, which do not link the game. Each records its step by name
// (StepRecorder.h), so that the shell's order can be checked:
// - SetEngineDefaults: "gamename" from "gamenamece", "vsync",
//   "softwaretextureculling", "qvgamehandle" and the numbered mode and
//   medal names;
// - GameInit: makes the sound controller, binds the platform's game
//   functions, shows the window in the start-up display mode (windowed,
//   letterbox on), makes the loading screen and runs
//   "scripts/base/mainloop.lua" in the GUI script;
// - GameShutdown: loading screen, sound controller, player settings;
// - GameOnAppMessage: false to the close request, true to every other
//   event, each handed on to the window manager.
#pragma once

#include <functional>

#include "core/app/GameHooks.h"
#include "core/gui/TInputEvent.h"

// The stand-ins as one hooks struct.
VK50::TGameHooks StandInHooks();

// When set, sees every event reaching the stand-ins' event hook and gives the
// answer in place of its own.
void SetStandInEventHook(std::function<bool(const VK50::TInputEvent&)> hook);

// The next GameInit answers false after its steps.
void FailNextGameInit();
