/*
 * Millisecond timing over the monotonic clock, wrapping at 32 bits, unless a test has switched on
 * the fake clock, whose value timeGetTime then answers. Sleep yields on zero and otherwise sleeps
 * the full time despite signals; the period calls succeed without doing anything.
 */
#include <atomic>
#include <cerrno>
#include <ctime>

#include <sched.h>

#include "platform/posix/test_clock.h"

namespace {

std::atomic<bool> fakeClockOn{false};
std::atomic<DWORD> fakeClockValue{0};

}  // namespace

DWORD timeGetTime() {
  if (fakeClockOn.load(std::memory_order_acquire)) return fakeClockValue.load(std::memory_order_acquire);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Truncated to 32 bits on purpose: callers rely on the same wrap as Win32.
  const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<DWORD>(ms);
}

MMRESULT timeBeginPeriod(UINT) {
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT) {
  return TIMERR_NOERROR;
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  // Split into seconds and nanoseconds: 1500 ms gives {1, 500000000}.
  timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // nanosleep writes the unslept time back into remaining, so a signal only resumes the rest.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

namespace platform_test {

void SetFakeClock(DWORD ms) {
  // The value is stored before the flag, so a reader that sees the flag on also sees this value.
  fakeClockValue.store(ms, std::memory_order_release);
  fakeClockOn.store(true, std::memory_order_release);
}

void AdvanceFakeClock(DWORD ms) {
  fakeClockValue.fetch_add(ms, std::memory_order_acq_rel);  // unsigned: wraps like the real counter
  fakeClockOn.store(true, std::memory_order_release);
}

void UseRealClock() {
  fakeClockOn.store(false, std::memory_order_release);
}

}  // namespace platform_test
