/*
 * Tracks one animation's play time in milliseconds against a clock. Time 0 is mStartTime on the
 * clock. Pausing records mPauseTime and freezes GetTimeMs, and resuming moves mStartTime forward
 * by the paused span. SetTime and Update move mStartTime, while GetProgress reads the live clock
 * and clamps the result to the animation's length.
 */
#include "core/sprite/TAnimationInstance.h"

#include <algorithm>
#include <cmath>

#include "core/foundation/TruncateToInt32.h"

namespace VK50 {

TAnimationInstance::TAnimationInstance(std::shared_ptr<TAnimation> animation, std::shared_ptr<TClock> clock)
    : mAnimation(std::move(animation)), mClock(std::move(clock)) {
  // A missing clock is replaced by a fresh, started one, so every later ClockTime call can go
  // through mClock without a null check.
  if (mClock == nullptr) {
    mClock = TClock::Create();
    mClock->Start();
  }
  mStartTime = ClockTime();
}

std::int32_t TAnimationInstance::ClockTime() const { return mClock->GetTime(); }

std::uint32_t TAnimationInstance::GetTimeMs() const {
  const std::int32_t now = mPaused ? mPauseTime : ClockTime();
  // The subtraction is unsigned. Example: start 2147483000, and the clock wraps to -2147483000,
  // which is 2147484296 unsigned; the result is 1296 ms.
  return static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(mStartTime);
}

void TAnimationInstance::Update() {
  const std::int32_t now = ClockTime();
  // Update only repairs a clock that went backward; forward time needs no action.
  if (now < mStartTime) mStartTime = now;
}

float TAnimationInstance::GetProgress() const {
  const std::int32_t now = ClockTime();
  if (now < mStartTime || mAnimation == nullptr) return 0.0f;
  // The difference is taken in 64 bits so it cannot overflow. Example: start 1000, now 3500,
  // length 2 s: played is 2.5, and 2.0 is returned.
  const float played = static_cast<float>(static_cast<std::int64_t>(now) - mStartTime) / 1000.0f;
  return std::max(0.0f, std::min(mAnimation->GetLength(), played));
}

void TAnimationInstance::SetClock(std::shared_ptr<TClock> clock) {
  // A null clock is ignored and the current one is kept.
  if (clock != nullptr) mClock = std::move(clock);
}

void TAnimationInstance::SetPaused(bool paused) {
  if (paused && !mPaused) {
    mPauseTime = ClockTime();
    mPaused = true;
  } else if (!paused && mPaused) {
    // Example: start 1000, paused at 5000, resumed at 8000. Start becomes 4000, so GetTimeMs at
    // 8000 answers 4000, the same as at the pause.
    mStartTime = static_cast<std::int32_t>(static_cast<std::uint32_t>(mStartTime) +
                                           (static_cast<std::uint32_t>(ClockTime()) -
                                            static_cast<std::uint32_t>(mPauseTime)));
    mPauseTime = 0;
    mPaused = false;
  }
}

float TAnimationInstance::GetTime() const { return static_cast<float>(GetTimeMs()) / 1000.0f; }

void TAnimationInstance::SetTime(float seconds) {
  // The negated test also turns NaN into 0.
  if (!(seconds > 0.0f)) seconds = 0.0f;
  // The value is capped at the int32 maximum before truncating. Example: 1.5 s at clock 10000
  // gives start 8500.
  const double ms = std::min(std::trunc(static_cast<double>(seconds) * 1000.0), 2147483647.0);
  const std::int32_t now = ClockTime();
  mStartTime = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - TruncateToInteger<std::uint32_t>(ms));
  // While paused, the pause point moves to now, so the frozen time equals the requested one.
  if (mPaused) mPauseTime = now;
}

void TAnimationInstance::Reset() {
  mAnimation.reset();
  mPauseTime = 0;
  mPaused = false;
}

}  // namespace VK50
