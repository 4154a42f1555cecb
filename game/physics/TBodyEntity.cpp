/*
 * Keeps game items in step with a physics body. Create picks the entity type by casting the
 * window, and the entity keeps an offset clamped by LimitWorld plus a live handle to the item.
 * SetTransform places the item at the body point plus that offset and sets the body angle, using
 * each item type's own positioning call. Serialize and Deserialize store only the offset.
 */
#include "game/physics/TBodyEntity.h"

#include <cmath>

#include "core/foundation/TBuffer.h"
#include "game/base/GameWindowLookup.h"
#include "game/base/TGameBase.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"
#include "game/base/PhysicsDescription.h"

VK50::TWindow* FindBodyItemWindow(const VK50::TString& name) {
  VK50::TWindow* root = TGameBase::Get();
  // Without a game window the search starts from the root window instead.
  if (root == nullptr) root = GetRootWindow();
  return root != nullptr ? FindWindowInGame(root, name) : nullptr;
}

TAbstractBodyEntity::TAbstractBodyEntity(TWindowRGBA* item, const b2Vec2& offset)
    : mOffset(LimitWorld(offset)), mItem(item->GetLiveHandle()) {}

std::unique_ptr<TAbstractBodyEntity> TAbstractBodyEntity::Create(VK50::TWindow* window, const b2Vec2& offset) {
  // TGameItem is tried first, so a window that casts to both types gets a TGameItem entity.
  if (TGameItem* item = TGameItem::Cast(window)) return std::make_unique<TBodyEntity<TGameItem>>(item, offset);
  if (TGameItemEx* item = TGameItemEx::Cast(window)) return std::make_unique<TBodyEntity<TGameItemEx>>(item, offset);
  return nullptr;
}

void TAbstractBodyEntity::Serialize(VK50::TBuffer& buffer) {
  buffer.AppendFloat(mOffset.x, kSavedWorldRange);
  buffer.AppendFloat(mOffset.y, kSavedWorldRange);
}

bool TAbstractBodyEntity::Deserialize(VK50::TBuffer& buffer) {
  const float x = buffer.ReadFloat(kSavedWorldRange);
  const float y = buffer.ReadFloat(kSavedWorldRange);
  // Both floats are read before the check, so on failure mOffset keeps its previous value.
  if (buffer.Failed()) return false;
  mOffset = b2Vec2(x, y);
  return true;
}

VK50::TString TAbstractBodyEntity::GetName() const {
  TWindowRGBA* item = GetItem();
  return item != nullptr ? item->GetName() : VK50::TString();
}

template <>
void TBodyEntity<TGameItem>::SetTransform(const b2Vec2& point, float angle) {
  auto* item = static_cast<TGameItem*>(GetItem());
  // The live handle reads null once the item window is destroyed, so the call then does nothing.
  if (item == nullptr) return;
  // Example: point (100, 50) with offset (10, -5) puts the item at (110, 45).
  item->SetItemPosition(point.x + mOffset.x, point.y + mOffset.y);
  item->SetAngle(angle);
}

template <>
void TBodyEntity<TGameItemEx>::SetTransform(const b2Vec2& point, float angle) {
  auto* item = static_cast<TGameItemEx*>(GetItem());
  if (item == nullptr) return;
  item->PlaceAt(point.x + mOffset.x, point.y + mOffset.y);
  item->SetAngle(angle);
}
