#include "game/core/TGameThread.h"

void TAniList::DeleteAll() {
  for (TAni* ani : mAnis) delete ani;
  mAnis.clear();
}

TBaseAniTask::TBaseAniTask() : VK50::TAnimTask(nullptr) {}

bool TBaseAniTask::Animate() {
  mLastDelta = mTimer.GetDelta();
  return true;
}
