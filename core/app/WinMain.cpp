// The process entry: the settings file first, then the game's engine
// defaults, then the engine.
#include "core/app/GameSeams.h"
#include "core/foundation/Settings.h"
#include "core/app/TMainWindow.h"
#include "platform/win32.h"

int WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int) {
  VK50::LoadSettingsFile();
  SetEngineDefaults();
  return VK50::RunEngine(VK50::TString(lpCmdLine != nullptr ? lpCmdLine : ""), hInstance);
}
