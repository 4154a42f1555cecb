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

// A due time that may be stored: -1 means "not scheduled", so a time that
// falls on it (a clock set below 0, a wrap, a move to a clock at 0 of a task
// 1 ms overdue) is taken one millisecond later instead of ending the task's
// schedule.
std::int32_t DueTime(std::int32_t ms) { return ms == -1 ? 0 : ms; }

}  // namespace

bool TTask::IsDue(int) { return true; }

TAnimTask::TAnimTask(std::shared_ptr<TClock> clock_) : clock(std::move(clock_)) {
  nextDueTime = DueTime(GetCurrentTime());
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
  if (Diff(now, nextDueTime) > 1000) nextDueTime = DueTime(GetCurrentTime());
  bool result;
  bool advanced;
  do {
    const std::int32_t previous = nextDueTime;
    nextDueTime = DueTime(fromNow ? Add(now, period) : Add(nextDueTime, period));
    // A period of 0 or less never catches up: one step, not an endless loop.
    advanced = Diff(nextDueTime, previous) > 0;
    result = Animate();
    // Unsigned: stays right when the time crosses from 0x7FFFFFFF to
    // 0x80000000, where a signed comparison would stop at once.
  } while (result && catchUp && advanced &&
           static_cast<std::uint32_t>(nextDueTime) < static_cast<std::uint32_t>(now));
  return result;
}

void TAnimTask::SetPeriod(std::int32_t ms) {
  period = ms;
  fromNow = true;
  catchUp = false;
  nextDueTime = DueTime(Add(GetCurrentTime(), ms));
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
  if (scheduled) nextDueTime = DueTime(Add(GetCurrentTime(), left));
}

void TAnimTask::ClearSchedule() {
  nextDueTime = -1;
  drawPhase = false;
}

}  // namespace VK50
