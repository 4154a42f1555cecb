#include "core/app/StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"

namespace VK50 {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

struct sigaction sPrevious[2];
struct sigaction sOwn;
// Milliseconds on the monotonic clock of the last request, or -1.
std::atomic<long long> sLastRequestMs{-1};
// The handler hands a second request to the stopper thread through this pipe.
int sPipe[2] = {-1, -1};

int SlotOf(int signal) { return signal == SIGINT ? 0 : 1; }

long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Async-signal-safe throughout: an atomic, the clock, write and sigaction.
void OnStopSignal(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const long long now = NowMs();
  const long long last = sLastRequestMs.exchange(now);
  if (last >= 0 && now - last <= kSecondStopWindowMs) {
    const unsigned char number = static_cast<unsigned char>(signal);
    (void)!write(sPipe[1], &number, 1);
    errno = savedErrno;
    return;
  }
  const struct sigaction& previous = sPrevious[SlotOf(signal)];
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler == SIG_DFL) {
    // Delivered as soon as this handler returns, under the default.
    sigaction(signal, &previous, nullptr);
    raise(signal);
    errno = savedErrno;
    return;
  } else {
    previous.sa_handler(signal);
  }
  // A backend handler may put itself back in place (SDL's does); this one
  // stays in front of it.
  sigaction(signal, &sOwn, nullptr);
  errno = savedErrno;
}

// Waits for a second request; the log is written from here, outside the
// signal handler, where taking its lock is safe.
void RunStopper() {
  unsigned char number = 0;
  for (;;) {
    const ssize_t got = read(sPipe[0], &number, 1);
    if (got == 1) break;
    if (got < 0 && errno == EINTR) continue;
    return;
  }
  const int signal = number;
  Log(FormatString("Stopped by signal %d", signal));
  // Ends with the signal's own status, as an unhandled signal would.
  struct sigaction fallback;
  std::memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  kill(getpid(), signal);
  _exit(128 + signal);
}

}  // namespace

void InstallStopSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (pipe2(sPipe, O_CLOEXEC) != 0) return;
    std::thread(RunStopper).detach();
    std::memset(&sOwn, 0, sizeof sOwn);
    sOwn.sa_sigaction = OnStopSignal;
    sOwn.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sOwn.sa_mask);
    for (int signal : kSignals) {
      struct sigaction& previous = sPrevious[SlotOf(signal)];
      sigaction(signal, nullptr, &previous);
      // An ignored request stays ignored, the second one too.
      if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) continue;
      sigaction(signal, &sOwn, nullptr);
    }
  });
}

}  // namespace VK50
