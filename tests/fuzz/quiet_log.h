// Included once by a fuzz target whose code logs: sends the engine log to
// /dev/null. Without an open file the log keeps its lines in memory, and
// libFuzzer then runs a leak scan after nearly every input.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/foundation/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/fuzz_log_XXXXXX";
  if (mkdtemp(folder) == nullptr) return 0;
  const std::string link = std::string(folder) + "/logfile.txt";
  if (symlink("/dev/null", link.c_str()) == 0) {
    VK50::OpenLogFile(folder);
    unlink(link.c_str());
  }
  rmdir(folder);
  return 0;
}
