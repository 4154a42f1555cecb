// The game's frame task and its base. TBaseAniTask is a timed task with a
// game timer of its own: each run stores the timer's delta as the last
// elapsed time. TGameThread adds the game and the global animation list; the
// controller gives it a 20 ms period and puts it in the platform's task list.
//
// The global animation list belongs to the frame task and is deleted with
// it. Main thread only.
#pragma once

#include "core/foundation/TTask.h"
#include "game/base/TAniList.h"
#include "game/base/TGameTimer.h"

class TGameBase;

class TBaseAniTask : public VK50::TAnimTask {
 public:
  // Without a clock (application time); the timer is entered in the list.
  TBaseAniTask();
  // The timer leaves the list with it.
  ~TBaseAniTask() override = default;

  // Stores the timer's delta as the last elapsed time; keeps the task.
  bool Animate() override;
  float GetLastDelta() const { return mLastDelta; }
  TGameTimer& GetTimer() { return mTimer; }

 private:
  float mLastDelta = 0.0f;
  TGameTimer mTimer;
};

class TGameThread : public TBaseAniTask {
 public:
  explicit TGameThread(TGameBase* game) : mGame(game) {}
  // Deletes the animations of its list.
  ~TGameThread() override = default;

  // One game frame on application time: the timer's delta; nothing more
  // while the game is inactive. The global list's and the scenes' animations
  // that also run while paused; then, unless the game clock is paused, the
  // global list's pausable ones, "Common_GameProcess" and the master sound
  // fade. Keeps the task.
  bool Animate() override;

  TGameBase* GetGame() const { return mGame; }
  TAniList& GetAniList() { return mAniList; }

 private:
  TGameBase* mGame;
  TAniList mAniList;
};
