// The game's frame task and its base. TBaseAniTask is a timed task with a
// game timer of its own: each run stores the timer's delta as the last
// elapsed time. TGameThread adds the game and the global animation list; the
// controller gives it a 20 ms period and puts it in the platform's task list.
//
// TAni and TAniList are the least forms the frame task needs: an animation
// command is deleted through its virtual destructor, and the list deletes
// what it holds. Main thread only.
#pragma once

#include <vector>

#include "core/foundation/TTask.h"
#include "game/core/TGameTimer.h"

class TGame;

class TAni {
 public:
  virtual ~TAni() = default;
};

class TAniList {
 public:
  TAniList() = default;
  ~TAniList() { DeleteAll(); }
  TAniList(const TAniList&) = delete;
  TAniList& operator=(const TAniList&) = delete;

  // Deletes every command and empties the list.
  void DeleteAll();
  bool IsEmpty() const { return mAnis.empty(); }
  int GetCurrentIndex() const { return mCurrent; }
  bool IsBusy() const { return mBusy; }

 private:
  std::vector<TAni*> mAnis;
  int mCurrent = -1;
  bool mBusy = false;
};

class TBaseAniTask : public VK50::TAnimTask {
 public:
  // Without a clock (application time); the timer is entered in the list.
  TBaseAniTask();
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
  explicit TGameThread(TGame* game) : mGame(game) {}
  // Deletes the animations of its list.
  ~TGameThread() override = default;

  TGame* GetGame() const { return mGame; }
  TAniList& GetAniList() { return mAniList; }

 private:
  TGame* mGame;
  TAniList mAniList;
};
