// The spline-moving game item (script type "GameItemEx"). It is a game
// window but not a TGameItem: the game's visitors change its state word
// directly. This is the form the game core needs: the state word, the
// rotation angle and the zoom; its spline motion belongs to the game items
// and grows here. Main thread only.
#pragma once

#include <cstdint>

#include "game/core/TWindowRGBA.h"

VK50::TWindow* GameItemEx();

class TGameItemEx : public TWindowRGBA {
 public:
  VK50::TString GetClassName() const override { return "TGameItemEx"; }
  bool IsA(VK50::TTypeIdentity identity) const override;
  bool IsKindOf(VK50::TTypeIdentity identity) const override { return IsA(identity); }

  static TGameItemEx* Cast(VK50::TWindow* window);

  std::uint32_t GetState() const { return mState; }
  void SetState(std::uint32_t state) { mState = state; }
  float GetAngle() const { return mAngle; }
  void SetAngle(float radians) { mAngle = radians; }
  float GetZoom() const { return mZoom; }
  void SetZoom(float zoom) { mZoom = zoom; }

 private:
  std::uint32_t mState = 0;
  float mAngle = 0;
  float mZoom = 1;
};
