/*
 * Runs the per-achievement state machines behind achievement events. HandleControl applies start,
 * unpause, the paused gate, pause, reset and fail in that fixed order. The plain logic then counts
 * a finish as one step. The timed logic instead records the elapsed game time of each event and
 * counts a step when its last maxEventsCount times fall within maxTime. Elapsed time is taken from
 * timer deltas while the logic runs, at pause, at each event and at save time. Loading restarts
 * the timer.
 */
#include "game/achievements/TAchievementLogic.h"

#include "core/foundation/TBuffer.h"
#include "game/achievements/TAchievement.h"
#include "game/base/SavedRanges.h"

using VK50::TBuffer;

namespace {

// Seconds of a timed series on the game clock, from its start.
constexpr VK50::TFloatRange kSeriesSeconds{0.0f, saved_range::kSeconds.most};

}  // namespace

void TAchievementLogic::Serialize(TBuffer& buffer) {
  buffer.AppendByte(mStarted ? 1 : 0);
  buffer.AppendByte(mPaused ? 1 : 0);
}

bool TAchievementLogic::ReadFlags(TBuffer& buffer) {
  const std::uint8_t started = buffer.ReadByte();
  const std::uint8_t paused = buffer.ReadByte();
  if (buffer.Failed() || started > 1 || paused > 1) return false;
  mStarted = started != 0;
  mPaused = paused != 0;
  return true;
}

bool TAchievementLogic::Deserialize(TBuffer& buffer) { return ReadFlags(buffer); }

bool TAchievementLogic::HandleControl(int mask) {
  if (!mStarted) {
    // A logic that has not started ignores every mask without the start bit.
    if ((mask & kAchievementActionStart) == 0) return true;
    Start();
  }
  // Unpause is checked before the paused gate so that a paused logic can resume. Any other bits in
  // the same mask are dropped.
  if ((mask & kAchievementActionUnpause) != 0) {
    SetPaused(false);
    return true;
  }
  if (mPaused) return true;
  if ((mask & kAchievementActionPause) != 0) {
    SetPaused(true);
    return true;
  }
  if ((mask & kAchievementActionReset) != 0) {
    // Reset sets the owner's count to 0 without a callback, then stops the logic.
    mOwner->Reset();
    Stop();
    return true;
  }
  if ((mask & kAchievementActionFail) != 0) {
    Stop();
    return true;
  }
  // Example: Start|Finish on a plain logic that has not started starts it, hits no control bit and
  // returns false, so HandleAction counts the finish.
  return false;
}

void TAchievementLogic::HandleAction(int mask) {
  if (HandleControl(mask)) return;
  // The logic stays started: the next finish counts again.
  if ((mask & kAchievementActionFinish) != 0) mOwner->Increment();
}

void TAchievementLogic::Start() {
  mStarted = true;
  mPaused = false;
}

void TAchievementLogic::Stop() { mStarted = false; }

void TAchievementLogic::SetPaused(bool paused) { mPaused = paused; }

void TTimedAchievementLogic::Serialize(TBuffer& buffer) {
  if (mStarted && !mPaused) mElapsed += mTimer.GetDelta();
  TAchievementLogic::Serialize(buffer);
  buffer.AppendFloat(mElapsed, kSeriesSeconds);
  buffer.AppendInt(static_cast<std::int32_t>(mEventTimes.size()));
  for (float time : mEventTimes) buffer.AppendFloat(time, kSeriesSeconds);
}

bool TTimedAchievementLogic::Deserialize(TBuffer& buffer) {
  if (!ReadFlags(buffer)) return false;
  const float elapsed = buffer.ReadFloat(kSeriesSeconds);
  const std::uint32_t count = static_cast<std::uint32_t>(buffer.ReadInt());
  // Four bytes per time: a count the record cannot hold is refused before
  // anything is allocated.
  const std::uint32_t left = static_cast<std::uint32_t>(buffer.GetSize() - buffer.GetPosition());
  // Example: 12 bytes left allow at most 3 times.
  if (buffer.Failed() || count > left / 4) return false;
  std::deque<float> times;
  for (std::uint32_t i = 0; i < count; ++i) times.push_back(buffer.ReadFloat(kSeriesSeconds));
  if (buffer.Failed()) return false;
  // The members change only after every read has succeeded.
  mElapsed = elapsed;
  mEventTimes.swap(times);
  mTimer.Restart();
  return true;
}

void TTimedAchievementLogic::Start() {
  mElapsed = 0.0f;
  mStarted = true;
  mPaused = false;
  mTimer.Restart();
  mEventTimes.clear();
}

void TTimedAchievementLogic::Stop() {
  mElapsed = 0.0f;
  mStarted = false;
  mTimer.Restart();
  mEventTimes.clear();
}

void TTimedAchievementLogic::SetPaused(bool paused) {
  if (mPaused == paused) return;
  if (mStarted && paused) {
    mElapsed += mTimer.GetDelta();
  } else {
    // Time spent paused (or not started) never counts.
    mTimer.Restart();
  }
  mPaused = paused;
}

void TTimedAchievementLogic::HandleAction(int mask) {
  if (HandleControl(mask)) return;
  RecordEvent(mask);
}

void TTimedAchievementLogic::RecordEvent(int mask) {
  // A start without a finish begins a new series.
  if ((mask & kAchievementActionStart) != 0 && (mask & kAchievementActionFinish) == 0) mEventTimes.clear();
  mElapsed += mTimer.GetDelta();
  mEventTimes.push_back(mElapsed);
  // The deque never grows past maxEventsCount, because it is cleared or trimmed on reaching it. A
  // maxEventsCount below 1 never counts a step.
  if (mEventTimes.size() != static_cast<std::size_t>(mMaxEventsCount) || mMaxEventsCount < 1) return;
  if (mMaxTime >= mEventTimes.back() - mEventTimes.front()) {
    mEventTimes.clear();
    mOwner->Increment();
  } else {
    mEventTimes.pop_front();
  }
}
