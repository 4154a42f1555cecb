// Process entry: hands the command line (argv[1..] joined by blanks) to WinMain.
#include <string>

#include "platform/win32.h"

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  return WinMain(nullptr, nullptr, commandLine.data(), SW_SHOWNORMAL);
}
