/*
 * Holds one process-wide set of game hooks and calls through it. RunShell installs them, loads
 * settings and applies game defaults before running the engine. Each Call function treats an empty
 * hook as a no-op or as success.
 */
#include "core/app/GameHooks.h"

#include <utility>

#include "core/app/TMainWindow.h"
#include "core/foundation/Settings.h"

namespace VK50 {

namespace {

TGameHooks& Installed() {
  static TGameHooks hooks;
  return hooks;
}

}  // namespace

int RunShell(const TGameHooks& hooks, HINSTANCE instance, const char* commandLine) {
  SetGameHooks(hooks);
  LoadSettingsFile();
  CallGameDefaults();
  return RunEngine(TString(commandLine != nullptr ? commandLine : ""), instance);
}

void SetGameHooks(TGameHooks hooks) { Installed() = std::move(hooks); }

void CallGameDefaults() {
  if (Installed().setEngineDefaults) Installed().setEngineDefaults();
}

bool CallGameStart(const TString& commandLine) { return !Installed().start || Installed().start(commandLine); }

void CallGameShutdown() {
  if (Installed().shutdown) Installed().shutdown();
}

bool CallGameEvent(TInputEvent& event) {
  // With no hook, the answer is true for any event whose type is nonzero.
  if (!Installed().onAppMessage) return event.type != 0;
  return Installed().onAppMessage(event);
}

bool CallGameStop() { return !Installed().stop || Installed().stop(); }

}  // namespace VK50
