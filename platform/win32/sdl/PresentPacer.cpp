/*
 * Hands out present slots one period apart, with the period worked out from the refresh rate and
 * the share.
 */
#include "platform/win32/sdl/PresentPacer.h"

#include <algorithm>

#include "platform/posix/TruncateToInteger.h"

namespace win32sdl {

void PresentPacer::SetRefreshRate(int hz, double share) {
  if (hz <= 0) hz = 60;
  if (!(share > 0.0 && share <= 1.0)) share = 1.0;
  // For example, 60 Hz with share 0.75 gives 1e9 * 0.75 / 60 = 12500000 ns. The floor of 1 ns
  // keeps mNext moving forward with each booking.
  const auto nanoseconds = platform_posix::TruncateToInteger<long long>(1e9 * share / hz);
  mPeriod = std::chrono::nanoseconds(std::max(nanoseconds, 1LL));
}

PresentPacer::Clock::time_point PresentPacer::Book(Clock::time_point now) {
  if (!mStarted || now >= mNext + mPeriod) {
    mStarted = true;
    mNext = now;
  }
  const Clock::time_point slot = std::max(now, mNext);
  mNext += mPeriod;
  return slot;
}

}  // namespace win32sdl
