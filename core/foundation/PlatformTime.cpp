#include "core/foundation/PlatformTime.h"

#include <atomic>

#include "platform/win32.h"

namespace VK50 {

namespace {

// The timeGetTime value of the origin, or -1 until it is fixed.
std::atomic<std::int64_t> gStartTime{-1};

}  // namespace

std::uint32_t GetPlatformTime() {
  const std::uint32_t now = timeGetTime();
  std::int64_t start = gStartTime.load(std::memory_order_acquire);
  if (start < 0) {
    // The first reader fixes the origin; a concurrent first reader keeps it.
    std::int64_t unset = -1;
    if (gStartTime.compare_exchange_strong(unset, now, std::memory_order_acq_rel))
      start = now;
    else
      start = unset;
  }
  // Unsigned subtraction: survives the 32-bit wrap of timeGetTime.
  return now - static_cast<std::uint32_t>(start);
}

void SetPlatformStartTime(std::uint32_t timeGetTimeValue) {
  gStartTime.store(timeGetTimeValue, std::memory_order_release);
}

}  // namespace VK50
