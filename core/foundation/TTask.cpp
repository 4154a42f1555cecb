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

TAnimTask::TAnimTask(std::shared_ptr<TClock> clock) : mClock(std::move(clock)) {
  mNextDueTime = DueTime(GetCurrentTime());
}

std::int32_t TAnimTask::GetCurrentTime() const {
  return mClock ? mClock->GetTime() : static_cast<std::int32_t>(GetPlatformTime());
}

bool TAnimTask::IsDue(int phase) {
  if (phase == 1) return mDrawPhase;
  if (mNextDueTime == -1) return false;
  return Diff(GetCurrentTime(), mNextDueTime) >= 0;
}

bool TAnimTask::Run() {
  const std::int32_t now = GetCurrentTime();
  // More than a second behind (a long frame, a clock resumed after a pause):
  // drop the missed steps instead of replaying them.
  if (Diff(now, mNextDueTime) > 1000) mNextDueTime = DueTime(GetCurrentTime());
  bool result;
  bool advanced;
  do {
    const std::int32_t previous = mNextDueTime;
    mNextDueTime = DueTime(mFromNow ? Add(now, mPeriod) : Add(mNextDueTime, mPeriod));
    // A period of 0 or less never catches up: one step, not an endless loop.
    advanced = Diff(mNextDueTime, previous) > 0;
    result = Animate();
    // Unsigned: stays right when the time crosses from 0x7FFFFFFF to
    // 0x80000000, where a signed comparison would stop at once.
  } while (result && mCatchUp && advanced &&
           static_cast<std::uint32_t>(mNextDueTime) < static_cast<std::uint32_t>(now));
  return result;
}

void TAnimTask::SetPeriod(std::int32_t ms) {
  mPeriod = ms;
  mFromNow = true;
  mCatchUp = false;
  mNextDueTime = DueTime(Add(GetCurrentTime(), ms));
}

std::int32_t TAnimTask::GetTimeSinceDue() const {
  if (mNextDueTime == -1) return -1;
  return Diff(GetCurrentTime(), mNextDueTime);
}

void TAnimTask::SetClock(std::shared_ptr<TClock> newClock) {
  const bool scheduled = mNextDueTime != -1;
  // Time left until due, measured on the old clock (negative when overdue).
  const std::int32_t left = scheduled ? Diff(mNextDueTime, GetCurrentTime()) : 0;
  mClock = std::move(newClock);
  if (scheduled) mNextDueTime = DueTime(Add(GetCurrentTime(), left));
}

void TAnimTask::ClearSchedule() {
  mNextDueTime = -1;
  mDrawPhase = false;
}

}  // namespace VK50
