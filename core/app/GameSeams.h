// The game's side of start-up, the frame and shutdown, as the shell calls it.
// Declarations only: the engine never includes the game. The game library
// (game/) defines them; the shell's own tests link stand-ins that record
// each step by name (tests/core/app/GameStandIns.cpp).
//
// Hook and the step it serves:
// - SetEngineDefaults: process start, second step (after the settings file):
//   the settings the game fixes before the engine starts.
// - GameInit: the game start inside the host window's creation; false makes
//   the host window destroy itself.
// - GameShutdown: the game's part of the host shutdown, after the
//   distributor stub: loading screen, sound controller, player settings.
// - GameOnAppMessage: the game's event hook, which sees every host event
//   first; false to the close request lets the close end the program (the
//   game itself answers true and asks the player; SIGINT and SIGTERM end the
//   program without a close request).
//
// Main thread only.
#pragma once

#include <functional>

#include "core/foundation/TString.h"
#include "core/gui/TInputEvent.h"

void SetEngineDefaults();
bool GameInit(const VK50::TString& commandLine);
void GameShutdown();
bool GameOnAppMessage(VK50::TInputEvent& event);

// Test hook: when set, sees every event reaching GameOnAppMessage and gives
// the answer in place of the game's own.
void SetGameEventHook(std::function<bool(const VK50::TInputEvent&)> hook);
