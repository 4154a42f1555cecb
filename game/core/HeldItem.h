// The item on the cursor, as the game items and the inventory see it, and
// the reset of the lock screen's click counter. The controller's side of the
// held item and of item use is TGame's (HeldItem.cpp). Main thread only.
#pragma once

#include "core/foundation/TString.h"

class TGameItem;

// The game's held item; null without a game.
TGameItem* GetHeldItem();
// Sets the game's held item; nothing without a game.
void SetHeldItem(TGameItem* item);

// Resets the click counter of the window "LockScreen" below the root, when
// there is one.
void ResetLockScreenClicks();
