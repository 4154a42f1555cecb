// Game time: pausable timers that answer the seconds since they were last
// asked, the game-active flag they obey, the application time they read, the
// game's angle functions and the clock of a window's animation task.
//
// Every timer is entered in one process-wide list (made on first use, emptied
// at exit) so that the whole game pauses and resumes at once (PauseAll).
// Main thread only; the list has no lock.
#pragma once

#include <cstdint>
#include <memory>

namespace VK50 {
class TClock;
class TWindow;
}  // namespace VK50

// Application time in milliseconds (timeGetTime minus the platform's start
// time); also written to out.
std::int32_t GetAppTime(std::int32_t& out);

// False while the host window is inactive: every timer then answers 0.
bool IsGameActive();
void SetGameActive(bool active);

class TGameTimer {
 public:
  // Not yet asked, not paused, entered in the list.
  TGameTimer();
  // Leaves the list.
  ~TGameTimer();
  TGameTimer(const TGameTimer&) = delete;
  TGameTimer& operator=(const TGameTimer&) = delete;

  // Seconds since the last question; 0 on the first question, while paused
  // and while the game is inactive. Every question moves the time base to
  // now, so no jump follows a pause. The difference is taken unsigned, so it
  // survives the 32-bit wrap of the application time.
  float GetDelta();
  // Moves the time base to now without answering.
  void Restart();
  bool IsPaused() const { return mPaused; }
  // Pauses or resumes this timer alone (a covered window's own timer).
  void SetPaused(bool paused) { mPaused = paused; }

  // Every registered timer: paused = the argument, time base = now.
  static void PauseAll(bool paused);
  // Removes every occurrence of the timer from the list.
  static void Unregister(TGameTimer* timer);
  static void UnregisterAll();
  static int GetRegisteredCount();

 private:
  std::uint32_t mLastTime = 0;
  // Set by the first question; a separate flag, so that any application time
  // (0, or past 2^31 ms) is a valid time base.
  bool mStarted = false;
  bool mPaused = false;
};

// The angle made non-negative by adding 2 pi while it is below 0 (no upper
// reduction). Angles below -2 pi are first reduced with fmod in double
// precision: adding 2 pi to a float below about -1.3e8 no longer changes it.
float WrapAnglePositive(float angle);
// The angle in (-pi, pi].
float NormalizeAngle(float angle);

// The clock of the window's animation task (made and registered on first
// use); null when the window has no task (outside every modal window) or the
// task runs on application time.
std::shared_ptr<VK50::TClock> GetWindowAnimClock(VK50::TWindow* window);
