// One playing animation: what is played, and its time against a clock.
// Time 0 of the playback is startTime on the clock; a paused instance keeps
// the clock time at which it paused, and resuming leaves the paused span out.
//
// Rules for callers:
// - Held by shared pointers (Create functions of the derived classes).
// - Main thread only.
// - Without a clock of its own the instance makes one and starts it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TClock.h"
#include "core/sprite/TAnimation.h"

namespace VK50 {

class TAnimationInstance : public std::enable_shared_from_this<TAnimationInstance> {
 public:
  TAnimationInstance(std::shared_ptr<TAnimation> animation, std::shared_ptr<TClock> clock);
  virtual ~TAnimationInstance() = default;
  TAnimationInstance(const TAnimationInstance&) = delete;
  TAnimationInstance& operator=(const TAnimationInstance&) = delete;

  // When the clock went back, time 0 moves to the clock's time.
  virtual void Update();
  // Seconds played, at most the animation's length; pauses are not left out.
  virtual float GetProgress() const;
  virtual void SetAnimation(std::shared_ptr<TAnimation> animation) { mAnimation = std::move(animation); }
  virtual void SetClock(std::shared_ptr<TClock> clock);
  virtual void SetPaused(bool paused);
  // Seconds since time 0, frozen while paused.
  virtual float GetTime() const;
  // Negative seconds count as 0.
  virtual void SetTime(float seconds);
  // Releases the animation and clears the pause.
  virtual void Reset();

  bool IsPaused() const { return mPaused; }
  const std::shared_ptr<TAnimation>& GetAnimation() const { return mAnimation; }
  const std::shared_ptr<TClock>& GetClock() const { return mClock; }

 protected:
  std::int32_t ClockTime() const;
  // Milliseconds since time 0 (unsigned difference, so it survives the
  // clock's 32-bit wrap), frozen while paused.
  std::uint32_t GetTimeMs() const;

 private:
  std::shared_ptr<TAnimation> mAnimation;
  std::int32_t mStartTime;
  std::int32_t mPauseTime = 0;
  // Kept apart from mPauseTime: a pause at clock time 0 is still a pause.
  bool mPaused = false;
  std::shared_ptr<TClock> mClock;
};

}  // namespace VK50
