// The game's side of start-up, the frame and shutdown, as the shell calls it.
// The engine never includes the game: the executable hands the game's hooks
// to the shell's entry (RunShell), and the shell's own tests hand in
// recording stand-ins the same way.
//
// Hook and the step it serves:
// - setEngineDefaults: process start, second step (after the settings file):
//   the settings the game fixes before the engine starts.
// - start: the game start inside the host window's creation; false makes
//   the host window destroy itself.
// - shutdown: the game's part of the host shutdown, after the distributor
//   stub: loading screen, sound controller, player settings.
// - onAppMessage: the game's event hook, which sees every host event first;
//   false to the close request lets the close end the program (the game
//   itself answers true and asks the player).
// - stop: a stop signal (SIGINT, SIGTERM) taken by the main loop: the game
//   does what its quit does before the program ends (saves its progress);
//   the host then closes without asking. False when the game's progress
//   could not be kept (its saves fail): the process then ends with a
//   failing status.
//
// A hook left empty does nothing: start succeeds, and the event answer lets
// only the close request end the program.
//
// Main thread only.
#pragma once

#include <functional>

#include "core/foundation/TString.h"
#include "core/gui/TInputEvent.h"
#include "platform/win32_types.h"

namespace VK50 {

struct TGameHooks {
  std::function<void()> setEngineDefaults;
  std::function<bool(const TString& commandLine)> start;
  std::function<void()> shutdown;
  std::function<bool(TInputEvent& event)> onAppMessage;
  std::function<bool()> stop{};
};

// The process entry: installs the hooks, reads the settings file, lets the
// game fix its engine defaults, then runs the engine until the host closes.
// Answers the process's exit code.
int RunShell(const TGameHooks& hooks, HINSTANCE instance, const char* commandLine);

// The hooks the shell calls from now on (RunShell installs its own; a test
// that makes the host window itself installs them first).
void SetGameHooks(TGameHooks hooks);

// Calls through the installed hooks.
void CallGameDefaults();
bool CallGameStart(const TString& commandLine);
void CallGameShutdown();
bool CallGameEvent(TInputEvent& event);
bool CallGameStop();

}  // namespace VK50
