// The failure reporter: turns a failure message, optionally with the source
// file and line it concerns, into one log line. One global instance,
// gFailure, lives for the program's lifetime; any thread may report.
#pragma once

namespace VK50 {

class TFailure {
 public:
  virtual ~TFailure() = default;
  // Logs "<sourceFile>(<line>): <message>".
  virtual void Report(const char* message, int line, const char* sourceFile);
  // Logs the message alone.
  virtual void Report(const char* message);
};

extern TFailure gFailure;

}  // namespace VK50
