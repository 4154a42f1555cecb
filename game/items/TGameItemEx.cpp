#include "game/items/TGameItemEx.h"

VK50_NO_ICF VK50::TWindow* GameItemEx() { return new TGameItemEx; }

bool TGameItemEx::IsA(VK50::TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&GameItemEx) || TWindowRGBA::IsA(identity);
}

TGameItemEx* TGameItemEx::Cast(VK50::TWindow* window) {
  return CastGameWindow<TGameItemEx>(window, VK50::TypeIdentityOf(&GameItemEx));
}
