// Process entry: main() joins argv[1..] with blanks and hands them to
// WinMain, which plugs the developer tools into the game and hands the game's
// hooks and the command line to the shell.
#include <string>

#include "core/app/GameHooks.h"
#include "game/session/GameStartup.h"
#include "platform/win32.h"
#include "tools/DeveloperTools.h"

int WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int) {
  RegisterDeveloperTools();
  return VK50::RunShell(GameHooks(), hInstance, lpCmdLine);
}

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  return WinMain(nullptr, nullptr, commandLine.data(), SW_SHOWNORMAL);
}
