// Stand-ins for the game's hooks (core/app/GameSeams.h) in the shell's own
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

#include "core/app/GameSeams.h"

// The next GameInit answers false after its steps.
void FailNextGameInit();
