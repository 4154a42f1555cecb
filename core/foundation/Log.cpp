#include "core/foundation/Log.h"
#include "core/foundation/LogFlush.h"

#include "core/foundation/FileSystem.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/TMutex.h"
#include "core/foundation/WholeFile.h"
#include "platform/win32.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

namespace VK50 {

namespace {

// The log's process-wide state. Made on first use and never destroyed, so
// code that logs from static initialisers or destructors, or from threads
// still running at exit, always finds it.
struct TLogState {
  TMutex lock;  // recursive: code reached while logging may log again
  FILE* file = nullptr;
  // Lines logged since the last write to the file, oldest first. Kept as
  // separate lines so the oldest can be dropped whole, in constant time, when
  // the total passes kLogPendingLimit.
  std::deque<std::string> pending;
  std::size_t pendingBytes = 0;
};

TLogState& State() {
  static TLogState* const state = new TLogState;
  return *state;
}

void ClearPending(TLogState& state) {
  state.pending.clear();
  state.pendingBytes = 0;
}

// Closes the file when one is open and forgets the pending text.
void CloseFileAndClear(TLogState& state) {
  if (state.file != nullptr && state.file != stderr) std::fclose(state.file);
  state.file = nullptr;
  ClearPending(state);
}

}  // namespace

void Log(const TString& line) {
  TLogState& state = State();
  TMutexLock guard(state.lock);
  const TString text = line + TString("\r\n");
  OutputDebugStringW(Utf8ToWide(text).c_str());

  state.pending.emplace_back(text.Data(), static_cast<std::size_t>(text.ByteLength()));
  state.pendingBytes += state.pending.back().size();

  if (state.file == nullptr) {
    while (state.pendingBytes > kLogPendingLimit && state.pending.size() > 1) {
      state.pendingBytes -= state.pending.front().size();
      state.pending.pop_front();
    }
    return;
  }
  // Results are not checked: there is nowhere to report a failing log.
  for (const std::string& pendingLine : state.pending) {
    std::fwrite(pendingLine.data(), 1, pendingLine.size(), state.file);
  }
  std::fflush(state.file);
  ClearPending(state);
}

void OpenLogFile(const char* folder) {
  TLogState& state = State();
  TMutexLock guard(state.lock);
  if (state.file != nullptr) CloseFileAndClear(state);
  const std::string path = ToNativePath(std::string(folder) + "/logfile.txt");
  // A new file in place of the last run's, through the one writer of whole
  // files: never through a link at the name (its target would be emptied),
  // never a FIFO or device. Lines then go to it as they come.
  TWholeFile whole(TString(path.c_str()), "the log");
  if (whole.IsOpen() && whole.PutInPlace()) {
    const int fd = whole.ReleaseDescriptor();
    state.file = fdopen(fd, "wb");
    if (state.file == nullptr) {
      const int error = errno;
      close(fd);
      state.file = stderr;
      Log(FormatString("ERROR: the log: %s cannot be written: %s", path.c_str(), std::strerror(error)));
    }
  }
  if (state.file == nullptr) {
    // The lines still reach a place a player or a bug report can find,
    // after the writer's line that says why.
    state.file = stderr;
  }
  if (state.file == stderr) Log("The log goes to stderr.");
}

void CloseLogFile() {
  TLogState& state = State();
  TMutexLock guard(state.lock);
  CloseFileAndClear(state);
}

void FlushLog() {
  TLogState& state = State();
  TMutexLock guard(state.lock);
  if (state.file != nullptr) {
    std::fflush(state.file);
    return;
  }
  for (const std::string& line : state.pending) std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::string GetPendingLogText() {
  TLogState& state = State();
  TMutexLock guard(state.lock);
  std::string text;
  text.reserve(state.pendingBytes);
  for (const std::string& line : state.pending) text += line;
  return text;
}

}  // namespace VK50
