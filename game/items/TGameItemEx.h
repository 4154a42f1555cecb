// The spline-moving game item (script type "GameItemEx"). It is a game
// window but not a TGameItem: the game's visitors change its state word
// directly. This is the form the game core needs: the state word, the
// rotation angle and the zoom; its spline motion belongs to the game items
// and grows here. Main thread only.
#pragma once

#include <cstdint>

#include "core/foundation/TDrawTransform.h"
#include "core/foundation/TVec.h"
#include "game/core/TShapeHitTestEntity.h"
#include "game/core/TWindowRGBA.h"

VK50::TWindow* GameItemEx();

class TGameItemEx : public TWindowRGBA, public TShapeHitTestEntity {
 public:
  // "shapes".
  void Init(VK50::TWindowStyle& style) override;
  // The hit shapes under the developer switch (IsHitShapeDebugOn).
  void Draw() override;
  VK50::TString GetClassName() const override { return "TGameItemEx"; }
  bool IsA(VK50::TTypeIdentity identity) const override;
  bool IsKindOf(VK50::TTypeIdentity identity) const override { return IsA(identity); }

  static TGameItemEx* Cast(VK50::TWindow* window);

  std::uint32_t GetState() const { return mState; }
  void SetState(std::uint32_t state) { mState = state; }
  float GetAngle() const { return mAngle; }
  void SetAngle(float radians) { mAngle = radians; }
  float GetZoom() const { return mZoom; }
  // The zoom and the uniform scale of the target transform.
  void SetZoom(float zoom);
  const VK50::TVec2& GetPosition() const { return mPosition; }
  const VK50::TDrawTransform& GetDrawTransform() const { return mDrawTransform; }
  VK50::TDrawTransform& GetDrawTransform() { return mDrawTransform; }
  const VK50::TDrawTransform& GetTargetTransform() const { return mTargetTransform; }
  // The position, the drawing transform's translation and, plus the
  // sprite's offset, the target transform's translation.
  void PlaceAt(float x, float y);

 private:
  std::uint32_t mState = 0;
  float mAngle = 0;
  float mZoom = 1;
  VK50::TVec2 mPosition;
  VK50::TDrawTransform mDrawTransform;
  VK50::TDrawTransform mTargetTransform;
  // The sprite's drawing offset; the sprite comes with the spline item.
  VK50::TVec2 mSpriteOffset;
};
