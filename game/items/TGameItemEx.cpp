#include "game/items/TGameItemEx.h"

VK50_NO_ICF VK50::TWindow* GameItemEx() { return new TGameItemEx; }

bool TGameItemEx::IsA(VK50::TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&GameItemEx) || TWindowRGBA::IsA(identity);
}

void TGameItemEx::Init(VK50::TWindowStyle& style) {
  TWindowRGBA::Init(style);
  LoadShapes(style);
}

void TGameItemEx::Draw() {
  TWindowRGBA::Draw();
  if (IsHitShapeDebugOn()) DrawShapes();
}

TGameItemEx* TGameItemEx::Cast(VK50::TWindow* window) {
  return CastGameWindow<TGameItemEx>(window, VK50::TypeIdentityOf(&GameItemEx));
}

void TGameItemEx::SetZoom(float zoom) {
  mZoom = zoom;
  mTargetTransform.transform[0] = zoom;
  mTargetTransform.transform[4] = zoom;
}

void TGameItemEx::PlaceAt(float x, float y) {
  mPosition = VK50::TVec2(x, y);
  mDrawTransform.transform[6] = x;
  mDrawTransform.transform[7] = y;
  mTargetTransform.transform[6] = x + mSpriteOffset.x;
  mTargetTransform.transform[7] = y + mSpriteOffset.y;
}
