#include "core/foundation/TTask.h"

#include <utility>

#include "core/foundation/PlatformTime.h"

namespace VK50 {

namespace {

// The signed distance from b to a on the wrapping 32-bit time line.
std::int32_t Diff(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

std::int32_t Add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

bool TTask::IsDue(int) { return true; }

TAnimTask::TAnimTask(std::shared_ptr<TClock> clock_) : clock(std::move(clock_)) {
  nextDueTime = GetCurrentTime();
}

std::int32_t TAnimTask::GetCurrentTime() const {
  return clock ? clock->GetTime() : static_cast<std::int32_t>(GetPlatformTime());
}

bool TAnimTask::IsDue(int phase) {
  if (phase == 1) return drawPhase;
  if (nextDueTime == -1) return false;
  return Diff(GetCurrentTime(), nextDueTime) >= 0;
}

bool TAnimTask::Run() {
  const std::int32_t now = GetCurrentTime();
  // More than a second behind (a long frame, a clock resumed after a pause):
  // drop the missed steps instead of replaying them.
  if (Diff(now, nextDueTime) > 1000) nextDueTime = GetCurrentTime();
  bool result;
  do {
    nextDueTime = fromNow ? Add(now, period) : Add(nextDueTime, period);
    result = Animate();
    // Unsigned: stays right when the time crosses from 0x7FFFFFFF to
    // 0x80000000, where a signed comparison would stop at once.
  } while (result && catchUp &&
           static_cast<std::uint32_t>(nextDueTime) < static_cast<std::uint32_t>(now));
  return result;
}

void TAnimTask::SetPeriod(std::int32_t ms) {
  period = ms;
  fromNow = true;
  catchUp = false;
  nextDueTime = Add(GetCurrentTime(), ms);
}

std::int32_t TAnimTask::GetTimeSinceDue() const {
  if (nextDueTime == -1) return -1;
  return Diff(GetCurrentTime(), nextDueTime);
}

void TAnimTask::SetClock(std::shared_ptr<TClock> newClock) {
  const bool scheduled = nextDueTime != -1;
  // Time left until due, measured on the old clock (negative when overdue).
  const std::int32_t left = scheduled ? Diff(nextDueTime, GetCurrentTime()) : 0;
  clock = std::move(newClock);
  if (scheduled) nextDueTime = Add(GetCurrentTime(), left);
}

void TAnimTask::ClearSchedule() {
  nextDueTime = -1;
  drawPhase = false;
}

}  // namespace VK50
