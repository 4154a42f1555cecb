// Included once by a fuzz target whose code logs: sends the engine log to a
// file nobody reads. Without an open file the log keeps its lines in memory,
// and libFuzzer then runs a leak scan after nearly every input; the log opens
// only a regular file (never a link to /dev/null), so its file is unlinked
// while it stays open: its lines go nowhere once the run ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/foundation/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/fuzz_log_XXXXXX";
  if (mkdtemp(folder) == nullptr) return 0;
  VK50::OpenLogFile(folder);
  unlink((std::string(folder) + "/logfile.txt").c_str());
  rmdir(folder);
  return 0;
}
