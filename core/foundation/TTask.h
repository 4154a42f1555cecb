// Per-frame work items run by task lists (TTaskList), once in the update
// pass (phase 0) and once in the draw pass (phase 1) of every frame. A task
// whose Run answers false is removed from its list and deleted.
//
// TAnimTask is a timed task: it runs when its due time has passed on its
// clock (or on the platform time when it has none), advances the due time by
// its period and resynchronises when it fell more than 1000 ms behind. Its
// due time is a 32-bit millisecond value on that clock, so every comparison
// is made on the wrapped difference; -1 is kept for "not scheduled", so a due
// time that would fall on it is taken 1 ms later. Catching up needs a period
// above 0: without one a run makes a single step. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TClock.h"

namespace VK50 {

class TTask {
 public:
  virtual ~TTask() = default;
  // Whether the task runs in this pass; the base runs in every phase.
  virtual bool IsDue(int phase);
  // The work; false asks the list to remove and delete the task.
  virtual bool Run() = 0;
};

class TAnimTask : public TTask {
 public:
  // Scheduled at the clock's current time, so due at once. An empty clock
  // means the platform time.
  explicit TAnimTask(std::shared_ptr<TClock> clock = nullptr);

  // Phase 1: the draw-phase flag. Other phases: scheduled and the due time
  // reached.
  bool IsDue(int phase) override;
  // Advances the due time and calls Animate, repeatedly when catching up.
  bool Run() override;
  // One step of the animation; false stops the task.
  virtual bool Animate() = 0;

  // Runs every ms from now on: from-now on, catch-up off, due in ms.
  void SetPeriod(std::int32_t ms);
  // Current time minus the due time; -1 when not scheduled.
  std::int32_t GetTimeSinceDue() const;
  // Moves the task to another clock (empty: the platform time), keeping the
  // time left until it is due (or by how much it is overdue).
  void SetClock(std::shared_ptr<TClock> clock);
  std::shared_ptr<TClock> GetClock() const { return mClock; }
  // Not scheduled: never due in phase 0, and not in phase 1 either.
  void ClearSchedule();

  // The task's current time: its clock's time or the platform time.
  std::int32_t GetCurrentTime() const;

  bool IsScheduled() const { return mNextDueTime != -1; }
  std::int32_t GetNextDueTime() const { return mNextDueTime; }
  void SetNextDueTime(std::int32_t ms) { mNextDueTime = ms; }
  std::int32_t GetPeriod() const { return mPeriod; }
  void SetDrawPhase(bool on) { mDrawPhase = on; }
  bool GetDrawPhase() const { return mDrawPhase; }
  void SetFromNow(bool on) { mFromNow = on; }
  bool GetFromNow() const { return mFromNow; }
  void SetCatchUp(bool on) { mCatchUp = on; }
  bool GetCatchUp() const { return mCatchUp; }

 protected:
  bool mDrawPhase = false;
  std::int32_t mNextDueTime;  // -1: not scheduled
  std::int32_t mPeriod = 0;
  bool mFromNow = false;  // next due = now + period instead of previous due + period
  bool mCatchUp = false;  // repeat Animate until the due time has caught up
  std::shared_ptr<TClock> mClock;
};

}  // namespace VK50
