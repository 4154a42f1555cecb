// A pausable millisecond time base shared by the tasks and animations that
// run on it. Clocks are always owned by shared pointers (TClock::Create); a
// clock lives while a task or an owner holds one. Main thread only: nothing
// here is locked (the shared pointers' counts are atomic).
//
// A new clock is paused at time 0 and not started. The first Start starts it
// at 0; Pause and Start freeze and resume it (the paused span is left out);
// Stop resets it to 0 and pauses it; SetTime sets it to any value, paused or
// not. Times are 32-bit and wrap with the platform time.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TypeIdentity.h"

namespace VK50 {

class TClock : public std::enable_shared_from_this<TClock> {
 public:
  VK50_TYPE_IDENTITY(TClock)

  static std::shared_ptr<TClock> Create();

  virtual const char* GetTypeName() const { return "TClock"; }
  virtual bool IsA(TTypeIdentity identity) const { return identity == TypeIdentity(); }
  virtual bool IsKindOf(TTypeIdentity identity) const { return TClock::IsA(identity); }
  virtual ~TClock() = default;

  // Resumes a paused clock; the first start ever sets the time to 0.
  virtual void Start();
  // Freezes the time; true when the clock was already paused.
  virtual bool Pause();
  // Time 0, paused.
  virtual void Stop();
  virtual std::int32_t GetTime() const;
  // Sets the time; the paused state is kept.
  virtual void SetTime(std::int32_t ms);

  bool IsPaused() const { return mPaused; }
  bool IsStarted() const { return mStarted; }

  TClock(const TClock&) = delete;
  TClock& operator=(const TClock&) = delete;

 protected:
  TClock() = default;

 private:
  bool mPaused = true;
  bool mStarted = false;
  std::int32_t mStartTime = 0;    // platform time at the last SetTime
  std::int32_t mBaseTime = 0;     // clock time set by the last SetTime
  std::int32_t mFrozenTime = 0;   // clock time while paused
  std::int32_t mPausedTotal = 0;  // ms spent paused since the last SetTime
};

}  // namespace VK50
