// The inventory's hold on an item's flight: landing it at once (a progress
// save, "PutItemToInventory", "ProcessMovingToInventoryItems") and stopping
// its flight effects after a load.
#include "game/items/TGameItem.h"

void TGameItem::FinishInventoryFlight(float time) {
  if (time > 0) {
    mMoveTime = time;
    mMoveDuration = time;
    mSizeMorphDuration = time;
    mScaleAnimDuration = time;
  } else {
    mMoveTime = mMoveDuration;
    mSizeMorphTime = mSizeMorphDuration;
  }
  UpdateAnimations(time);
}

void TGameItem::StopInventoryEffects() {
  mMoveActive = false;
  mSizeMorphActive = false;
  mScaleAnimActive = false;
  mEliminateActive = false;
}
