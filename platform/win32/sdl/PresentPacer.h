// Pacing of presents as a composited desktop shows windows: at most one frame
// per display refresh reaches the screen, and a present that comes early waits
// for the next free slot. A frame loop that never sleeps then runs at the
// display's rate and sleeps in between.
//
// The pacer only books slots; the caller waits until the slot it is given.
// Slots keep a steady cadence of one period; a present that comes late is
// shown at once, and one that comes a whole period late or more starts a new
// cadence from now (a long frame is not followed by a burst of catching up).
//
// Not thread-safe: one pacer per window, used by the thread that presents.
#pragma once

#include <chrono>

namespace win32sdl {

class PresentPacer {
 public:
  using Clock = std::chrono::steady_clock;

  // Slots `1 / hz` apart; a rate of 0 or below (unknown) means 60 Hz.
  // `share` (0..1] shortens the period, for a present that already waits for
  // the retrace itself and only needs a guard should that wait not happen.
  void SetRefreshRate(int hz, double share = 1.0);
  Clock::duration Period() const { return mPeriod; }

  // Books the slot for a present asked for at `now` and returns it (never
  // before `now`).
  Clock::time_point Book(Clock::time_point now);

 private:
  Clock::duration mPeriod = std::chrono::nanoseconds(1000000000 / 60);
  Clock::time_point mNext{};
  bool mStarted = false;
};

}  // namespace win32sdl
