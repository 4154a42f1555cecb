// The inventory window (script type "GameInventory"): the item slots the
// player carries, each entry with a count. This is the form the game core's
// saved state needs: the slots, the entries and their counts; the inventory's
// layout, drawing and drag belong to the inventory and grow here. The game has
// one inventory at a time (Get). Main thread only.
#pragma once

#include <vector>

#include "game/core/TWindowRGBA.h"

class TGameItem;

VK50::TWindow* GameInventory();

class TGameInventory : public TWindowRGBA {
 public:
  struct TEntry {
    TGameItem* item = nullptr;
    int count = 0;
  };

  TGameInventory();
  ~TGameInventory() override;

  VK50::TString GetClassName() const override { return "TGameInventory"; }
  bool IsA(VK50::TTypeIdentity identity) const override;
  bool IsKindOf(VK50::TTypeIdentity identity) const override { return IsA(identity); }

  // The inventory alive now, or null.
  static TGameInventory* Get() { return sInstance; }

  // Puts the item in a slot of its own (count 1).
  void AddItem(TGameItem* item);
  // The entry of the item, else of another item of the same name; null.
  TEntry* FindItem(TGameItem* item);
  // Whether the item is one of the slots.
  bool HoldsItem(const TGameItem* item) const;

 private:
  static TGameInventory* sInstance;
  std::vector<TEntry> mEntries;
};
