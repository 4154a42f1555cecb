// Achievement logics: what an achievement does with the action mask that an
// event kind maps to. The plain logic counts one step of its owner for every
// finish that arrives after a start; the timed logic counts a step only when
// its last maxEventsCount recorded events span at most maxTime seconds of game
// time (its own game timer, which stops while the game is paused or inactive).
//
// A logic belongs to one achievement (its owner), which deletes it. Counting a
// step calls the owner's Increment, which may run Lua callbacks: the manager
// keeps every achievement (and its logics) alive until such a call returns.
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>

#include "game/base/TGameTimer.h"

namespace VK50 {
class TBuffer;
}

class TAchievement;

// Action mask bits (the Lua constants kGameEventAction...).
enum : int {
  kAchievementActionNone = 0,
  kAchievementActionStart = 1,
  kAchievementActionFinish = 2,
  kAchievementActionFail = 4,
  kAchievementActionReset = 8,
  kAchievementActionPause = 16,
  kAchievementActionUnpause = 32,
  kAchievementActionDefault = kAchievementActionStart | kAchievementActionFinish,
};

class TAchievementLogic {
 public:
  explicit TAchievementLogic(TAchievement* owner) : mOwner(owner) {}
  virtual ~TAchievementLogic() = default;
  TAchievementLogic(const TAchievementLogic&) = delete;
  TAchievementLogic& operator=(const TAchievementLogic&) = delete;

  // The saved state: started and paused bytes.
  virtual void Serialize(VK50::TBuffer& buffer);
  // False when the buffer ran out or holds a flag other than 0 or 1; the
  // logic is then in no defined state and the caller discards it.
  virtual bool Deserialize(VK50::TBuffer& buffer);
  virtual void HandleAction(int mask);
  virtual void Start();
  virtual void Stop();
  virtual void SetPaused(bool paused);

  bool IsStarted() const { return mStarted; }
  bool IsPaused() const { return mPaused; }

 protected:
  // The steps both logics share (start, unpause, the paused gate, pause,
  // reset, fail). True when one of them ended the action.
  bool HandleControl(int mask);
  // Reads the two flag bytes; false for a value other than 0 or 1.
  bool ReadFlags(VK50::TBuffer& buffer);

  TAchievement* mOwner;
  bool mStarted = false;
  bool mPaused = false;
};

class TTimedAchievementLogic : public TAchievementLogic {
 public:
  TTimedAchievementLogic(TAchievement* owner, float maxTime, int maxEventsCount)
      : TAchievementLogic(owner), mMaxTime(maxTime), mMaxEventsCount(maxEventsCount) {}

  // Started, paused, elapsed (float), the event-time count and the times.
  // A running logic first takes the time since its last reading.
  void Serialize(VK50::TBuffer& buffer) override;
  // Also restarts the timer: the time before the load does not count.
  bool Deserialize(VK50::TBuffer& buffer) override;
  void HandleAction(int mask) override;
  void Start() override;
  void Stop() override;
  void SetPaused(bool paused) override;

  float GetElapsed() const { return mElapsed; }
  const std::deque<float>& GetEventTimes() const { return mEventTimes; }

 private:
  void RecordEvent(int mask);

  float mElapsed = 0.0f;
  float mMaxTime;
  int mMaxEventsCount;
  // Elapsed seconds at each recorded event, oldest first.
  std::deque<float> mEventTimes;
  TGameTimer mTimer;
};
