// The calls a game item makes into parts of the game that do not have their
// final form yet: the inventory's stack entries and flight, the held item and
// its use, the game's tip, cursor and sounds, and the effect sprites. Each
// call is recorded by name (Calls) and answered by the handler a caller
// installed, else by a neutral answer; the held item and the list of items
// moving to the inventory are kept here until the game controller keeps them.
//
// Rules: main thread only. Reset drops handlers, records and the held item.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/foundation/TString.h"
#include "game/items/ItemFx.h"
#include "game/items/TFontStyle.h"
#include "core/foundation/TColor.h"
#include "core/gui/TPoint.h"

namespace VK50 {
class TWindow;
}

class TGameItem;

struct TItemSeams {
  // The inventory (TGameInventory).
  std::function<VK50::TWindow*(TGameItem*)> findStackEntry;
  std::function<void(VK50::TWindow*)> flyToInventory;
  std::function<void(TGameItem*)> removeFromInventory;
  std::function<bool(TGameItem*)> isInInventorySlot;
  std::function<VK50::TPoint(TGameItem*)> getSlotPoint;
  // The held-item road (TGame).
  std::function<bool(TGameItem*)> tryUseCapturedItem;
  std::function<bool(TGameItem*)> callItemInUseTable;
  std::function<void(TGameItem*)> callItemWrongUse;
  std::function<bool(VK50::TWindow*)> checkItemOverlap;
  std::function<void()> returnCapturedItem;

  // The inventory's count font and offset.
  TFontStyle countFont;
  VK50::TPoint countTextOffset;

  // The game's shared sparkle effect and the item the sparkle search chose.
  std::shared_ptr<TItemFxSprite> sparkleFx;
  VK50::TWindow* sparkleItem = nullptr;

  VK50::TWindow* heldItem = nullptr;
  bool itemDropAllowed = true;
  int cursorKind = 0;
  int clickLockCount = 0;
  VK50::TString tip;
  VK50::TColor tipColour;
  VK50::TPoint tipPosition;
  std::vector<VK50::TWindow*> movingToInventory;
  bool processingInventoryList = false;
  VK50::TWindow* lastInventoryItem = nullptr;
  std::vector<std::string> calls;
};

TItemSeams& ItemSeams();
void ResetItemSeams();

// Records "name" or "name(arg)".
void RecordSeamCall(const char* name, const VK50::TString& arg = VK50::TString());
