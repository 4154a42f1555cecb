// The item on the cursor, as the game items and the inventory see it; the
// reset of the lock screen's click counter; and the least forms of what the
// held-item road tells the developer tools: the in-game debug overlay's
// lines (they come with its window) and the developer edit mode (always off
// until the debug overlay brings it). The controller's side of the held item
// and of item use is TGame's (HeldItem.cpp). Main thread only.
#pragma once

#include <vector>

#include "core/foundation/TString.h"

class TGameItem;

// The game's held item; null without a game.
TGameItem* GetHeldItem();
// Sets the game's held item; nothing without a game.
void SetHeldItem(TGameItem* item);

// Resets the click counter of the window "LockScreen" below the root, when
// there is one.
void ResetLockScreenClicks();

// The lines added to the in-game debug overlay, oldest first.
void AddDebugOverlayLine(const VK50::TString& line);
const std::vector<VK50::TString>& GetDebugOverlayLines();
void ClearDebugOverlayLines();

// The developer's edit mode: off.
inline bool IsEditMode() { return false; }
