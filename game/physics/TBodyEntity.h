// Game items that move with a physics body: each entity places one item at
// its body's origin plus an offset (pixels) and turns it by the body's angle.
// The item is not owned; an entity whose item window is destroyed does
// nothing (it reads the window's live handle). Main thread only.
#pragma once

#include <box2d/box2d.h>

#include <memory>

#include "core/foundation/TString.h"
#include "game/base/TWindowRGBA.h"

namespace VK50 {
class TBuffer;
class TWindow;
}  // namespace VK50

// The window of the name below the game window (FindWindowInGame; below the
// root without a game), or null.
VK50::TWindow* FindBodyItemWindow(const VK50::TString& name);

class TAbstractBodyEntity : public TSerializeEntity {
 public:
  // Null for a window that is neither a TGameItem nor a TGameItemEx.
  static std::unique_ptr<TAbstractBodyEntity> Create(VK50::TWindow* window, const b2Vec2& offset);

  // The offset x, y as two 32-bit floats.
  void Serialize(VK50::TBuffer& buffer) override;
  bool Deserialize(VK50::TBuffer& buffer) override;
  // point in pixels, angle in radians.
  virtual void SetTransform(const b2Vec2& point, float angle) = 0;
  // The item's window name; empty once the item is gone.
  VK50::TString GetName() const;
  bool IsItemAlive() const { return mItem != nullptr && *mItem != nullptr; }
  const b2Vec2& GetOffset() const { return mOffset; }

 protected:
  TAbstractBodyEntity(TWindowRGBA* item, const b2Vec2& offset);
  TWindowRGBA* GetItem() const { return mItem != nullptr ? *mItem : nullptr; }

  b2Vec2 mOffset;

 private:
  TWindowRGBA::TLiveHandle mItem;
};

template <typename TItem>
class TBodyEntity : public TAbstractBodyEntity {
 public:
  TBodyEntity(TItem* item, const b2Vec2& offset) : TAbstractBodyEntity(item, offset) {}
  void SetTransform(const b2Vec2& point, float angle) override;
};
