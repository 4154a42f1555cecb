#include "game/items/TGameInventory.h"

#include "game/items/TGameItem.h"

TGameInventory* TGameInventory::sInstance = nullptr;

VK50_NO_ICF VK50::TWindow* GameInventory() { return new TGameInventory; }

TGameInventory::TGameInventory() { sInstance = this; }

TGameInventory::~TGameInventory() {
  if (sInstance == this) sInstance = nullptr;
}

bool TGameInventory::IsA(VK50::TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&GameInventory) || TWindowRGBA::IsA(identity);
}

void TGameInventory::AddItem(TGameItem* item) { mEntries.push_back({item, 1}); }

TGameInventory::TEntry* TGameInventory::FindItem(TGameItem* item) {
  if (item == nullptr) return nullptr;
  for (TEntry& entry : mEntries)
    if (entry.item == item) return &entry;
  for (TEntry& entry : mEntries)
    if (entry.item != nullptr && entry.item->GetName() == item->GetName()) return &entry;
  return nullptr;
}

bool TGameInventory::HoldsItem(const TGameItem* item) const {
  for (const TEntry& entry : mEntries)
    if (entry.item == item) return true;
  return false;
}
