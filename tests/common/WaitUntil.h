// Waiting in a test for another thread's (or process's) progress: the
// condition itself is polled, with an upper bound that only a real hang
// reaches. A loaded or 2-core machine can hold a thread back for seconds, so
// the bound is generous; a test that hangs past it still fails by name.
#pragma once

#include <chrono>
#include <thread>

namespace test_wait {

constexpr std::chrono::seconds kHangBound{60};

// True as soon as the condition holds; its last answer once the bound passed.
template <typename Condition>
bool WaitUntil(Condition&& condition, std::chrono::milliseconds bound = kHangBound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace test_wait
