// Process entry: plugs the developer tools into the game, then hands the
// game's hooks and the command line (argv[1..] joined by blanks) to the shell.
#include <string>

#include "core/app/GameHooks.h"
#include "game/core/GameStartup.h"
#include "tools/DeveloperTools.h"

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  RegisterDeveloperTools();
  return VK50::RunShell(GameHooks(), nullptr, commandLine.c_str());
}
