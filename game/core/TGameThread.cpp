/*
 * Each frame the base task stores its timer's delta, which the game thread then feeds to the
 * master fade.
 */
#include "game/core/TGameThread.h"

#include "game/core/TSoundContoller.h"

TBaseAniTask::TBaseAniTask() : VK50::TAnimTask(nullptr) {}

bool TBaseAniTask::Animate() {
  mLastDelta = mTimer.GetDelta();
  return true;
}

bool TGameThread::Animate() {
  // Runs first so that GetLastDelta returns this frame's delta and not the one from the previous
  // frame.
  TBaseAniTask::Animate();
  UpdateMasterFade(GetLastDelta());
  return true;
}
