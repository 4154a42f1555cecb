#include "core/foundation/TClock.h"

#include "core/foundation/PlatformTime.h"

namespace VK50 {

std::shared_ptr<TClock> TClock::Create() { return std::shared_ptr<TClock>(new TClock()); }

void TClock::Start() {
  if (!mPaused) return;
  mPaused = false;
  if (!mStarted) {
    mStarted = true;
    SetTime(0);
    return;
  }
  // The time read now, less the frozen time, is the length of the pause.
  const std::uint32_t pause = static_cast<std::uint32_t>(GetTime()) - static_cast<std::uint32_t>(mFrozenTime);
  mPausedTotal = static_cast<std::int32_t>(static_cast<std::uint32_t>(mPausedTotal) + pause);
}

bool TClock::Pause() {
  if (mPaused) return true;
  mFrozenTime = GetTime();
  mPaused = true;
  return false;
}

void TClock::Stop() {
  SetTime(0);
  mPaused = true;
}

std::int32_t TClock::GetTime() const {
  if (mPaused) return mFrozenTime;
  // Unsigned arithmetic: the platform time wraps, and so may the sum.
  const std::uint32_t elapsed = GetPlatformTime() - static_cast<std::uint32_t>(mStartTime);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(mBaseTime) + elapsed -
                                   static_cast<std::uint32_t>(mPausedTotal));
}

void TClock::SetTime(std::int32_t ms) {
  mStartTime = static_cast<std::int32_t>(GetPlatformTime());
  mBaseTime = mFrozenTime = ms;
  mPausedTotal = 0;
}

}  // namespace VK50
