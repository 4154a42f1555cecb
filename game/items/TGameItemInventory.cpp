// The inventory's hold on an item's flight: landing it at once (a progress
// save, "PutItemToInventory", "ProcessMovingToInventoryItems") and stopping
// its flight effects after a load.
#include "game/items/TGameItem.h"

void TGameItem::FinishInventoryFlight(float time) {
  if (time > 0) {
    mMove.time = time;
    mMove.duration = time;
    mSizeMorphDuration = time;
    mScaleAnimDuration = time;
  } else {
    mMove.time = mMove.duration;
    mSizeMorphTime = mSizeMorphDuration;
  }
  UpdateAnimations(time);
}

void TGameItem::StopInventoryEffects() {
  mMove.active = false;
  mSizeMorphActive = false;
  mScaleAnimActive = false;
  mEliminateActive = false;
}
