#include "core/foundation/TClock.h"

#include "core/foundation/PlatformTime.h"

namespace VK50 {

std::shared_ptr<TClock> TClock::Create() { return std::shared_ptr<TClock>(new TClock()); }

void TClock::Start() {
  if (!paused) return;
  paused = false;
  if (!started) {
    started = true;
    SetTime(0);
    return;
  }
  // The time read now, less the frozen time, is the length of the pause.
  const std::uint32_t pause = static_cast<std::uint32_t>(GetTime()) - static_cast<std::uint32_t>(frozenTime);
  pausedTotal = static_cast<std::int32_t>(static_cast<std::uint32_t>(pausedTotal) + pause);
}

bool TClock::Pause() {
  if (paused) return true;
  frozenTime = GetTime();
  paused = true;
  return false;
}

void TClock::Stop() {
  SetTime(0);
  paused = true;
}

std::int32_t TClock::GetTime() const {
  if (paused) return frozenTime;
  // Unsigned arithmetic: the platform time wraps, and so may the sum.
  const std::uint32_t elapsed = GetPlatformTime() - static_cast<std::uint32_t>(startTime);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(baseTime) + elapsed -
                                   static_cast<std::uint32_t>(pausedTotal));
}

void TClock::SetTime(std::int32_t ms) {
  startTime = static_cast<std::int32_t>(GetPlatformTime());
  baseTime = frozenTime = ms;
  pausedTotal = 0;
}

}  // namespace VK50
