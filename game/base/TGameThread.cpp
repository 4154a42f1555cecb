/*
 * Runs one game frame per task run: the non-pausable animations always, then, unless the game
 * clock is paused, the pausable ones, the game's process step and the master fade.
 */
#include "game/base/TGameThread.h"

#include "core/foundation/TClock.h"
#include "game/base/GameFrameHooks.h"
#include "game/base/TGameBase.h"
#include "game/base/TSoundContoller.h"

TBaseAniTask::TBaseAniTask() : VK50::TAnimTask(nullptr) {}

bool TBaseAniTask::Animate() {
  mLastDelta = mTimer.GetDelta();
  return true;
}

bool TGameThread::Animate() {
  TBaseAniTask::Animate();
  const float delta = GetLastDelta();
  if (!IsGameActive()) {
    // A zero delta tells readers of the frame delta that no game time passed.
    if (mGame != nullptr) mGame->SetFrameDelta(0.0f);
    return true;
  }
  TGameFrameHooks& hooks = GetGameFrameHooks();
  hooks.processList(mAniList, delta, kNonPausablePass);
  if (mGame != nullptr) ProcessSceneAniLists(hooks, delta, kNonPausablePass);
  const std::shared_ptr<VK50::TClock> clock = GetGameClock();
  // A paused clock stops the frame here, freezing the pausable work below.
  if (clock != nullptr && clock->IsPaused()) return true;
  hooks.processList(mAniList, delta, kPausablePass);
  if (mGame != nullptr) mGame->Process(delta);
  UpdateMasterFade(delta);
  return true;
}
