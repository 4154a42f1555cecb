// Waiting on a condition variable with a Win32 time-out in milliseconds
// (INFINITE waits for ever). Answers whether the condition became true.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/win32_system.h"

namespace platform_posix {

template <typename Condition>
bool WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& hold, DWORD milliseconds,
               Condition condition) {
  if (milliseconds == INFINITE) {
    changed.wait(hold, condition);
    return true;
  }
  return changed.wait_for(hold, std::chrono::milliseconds(milliseconds), condition);
}

}  // namespace platform_posix
