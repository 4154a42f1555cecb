// Collects the engine's log lines written while it exists (through the
// platform layer's captured debugger output), for tests that check them.
#pragma once

#include <string>
#include <vector>

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  // The lines since the last call, without their line ends.
  std::vector<std::string> Take();
  // Whether one of the lines since the last call is exactly the line.
  bool Contains(const std::string& line);
};
