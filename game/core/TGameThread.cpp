#include "game/core/TGameThread.h"

TBaseAniTask::TBaseAniTask() : VK50::TAnimTask(nullptr) {}

bool TBaseAniTask::Animate() {
  mLastDelta = mTimer.GetDelta();
  return true;
}
