#include "core/app/StopSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/app/StepRecorder.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TThread.h"

namespace VK50 {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

// Milliseconds on the monotonic clock of the last request, or -1.
std::atomic<long long> sLastRequestMs{-1};
// The signal of the request the main thread has yet to take, or 0.
std::atomic<int> sPendingRequest{0};
// The handler hands every request to the stopper thread through this pipe:
// the signal's number, with kFirstRequest set for one that went the normal way.
int sPipe[2] = {-1, -1};
constexpr unsigned char kFirstRequest = 0x80;
long sStuckMs = kStuckStopMs;

long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Async-signal-safe throughout: atomics, the clock and write.
void OnStopSignal(int signal) {
  const int savedErrno = errno;
  const long long now = NowMs();
  const long long last = sLastRequestMs.exchange(now);
  if (last >= 0 && now - last <= kSecondStopWindowMs) {
    const unsigned char number = static_cast<unsigned char>(signal);
    (void)!write(sPipe[1], &number, 1);
    errno = savedErrno;
    return;
  }
  // The main thread takes the request; the stopper watches whether it does.
  sPendingRequest.store(signal);
  const unsigned char note = static_cast<unsigned char>(kFirstRequest | signal);
  (void)!write(sPipe[1], &note, 1);
  errno = savedErrno;
}

// Writes the log's held lines and the stop line, then ends the process with
// the signal's own status, as an unhandled signal would. The log is written
// from a thread of its own, where taking its lock is safe, and waited for a
// bounded time: a thread stuck while it holds the lock must not keep the
// process alive.
[[noreturn]] void Stop(int signal) {
  static std::mutex mutex;
  static std::condition_variable logged;
  static bool done = false;
  // Out of memory or threads, the line is lost and the process stops all the
  // same: no exception may leave either thread.
  const bool started = RunCatchingExceptions(nullptr, [signal] {
    std::thread([signal] {
      RunCatchingExceptions(nullptr, [signal] { Log(FormatString("Stopped by signal %d", signal)); });
      std::lock_guard lock(mutex);
      done = true;
      logged.notify_one();
    }).detach();
  });
  if (started) {
    std::unique_lock lock(mutex);
    logged.wait_for(lock, std::chrono::milliseconds(kStopLogWaitMs), [] { return done; });
  }
  struct sigaction fallback;
  std::memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  kill(getpid(), signal);
  _exit(128 + signal);
}

// Waits for requests. A second one stops the process at once; after a first,
// the main thread must record a step within the stuck bound (and again within
// it, until the process ends), else it is stuck and the process is stopped.
void RunStopper() {
  int pending = 0;  // the signal of the request being watched, or 0
  unsigned long long steps = 0;
  long long deadline = 0;
  for (;;) {
    const long long wait = pending != 0 ? std::max(0LL, deadline - NowMs()) : -1;
    pollfd ready{sPipe[0], POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(std::min<long long>(wait, 1 << 30)));
    if (polled < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (polled > 0) {
      unsigned char note = 0;
      const ssize_t got = read(sPipe[0], &note, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got != 1) return;
      if ((note & kFirstRequest) == 0) Stop(note);
      if (pending == 0) {
        pending = note & ~kFirstRequest;
        steps = StepsRecorded();
        deadline = NowMs() + sStuckMs;
      }
      continue;
    }
    if (pending == 0 || NowMs() < deadline) continue;
    const unsigned long long now = StepsRecorded();
    if (now == steps) Stop(pending);
    steps = now;
    deadline = NowMs() + sStuckMs;
  }
}

}  // namespace

void InstallStopSignals(long stuckMs) {
  static std::once_flag once;
  std::call_once(once, [stuckMs] {
    sStuckMs = stuckMs;
    if (pipe2(sPipe, O_CLOEXEC) != 0) return;
    std::thread(RunStopper).detach();
    struct sigaction own;
    std::memset(&own, 0, sizeof own);
    own.sa_handler = OnStopSignal;
    own.sa_flags = SA_RESTART;
    // Each request is taken whole before the next: the handler's look at the
    // last request and its note to the stopper never interleave.
    sigemptyset(&own.sa_mask);
    for (int signal : kSignals) sigaddset(&own.sa_mask, signal);
    for (int signal : kSignals) {
      struct sigaction previous;
      sigaction(signal, nullptr, &previous);
      // An ignored request stays ignored, the second one too.
      if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) continue;
      sigaction(signal, &own, nullptr);
    }
  });
}

int TakeStopRequest() { return sPendingRequest.exchange(0); }

}  // namespace VK50
