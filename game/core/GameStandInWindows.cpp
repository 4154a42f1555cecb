#include "game/core/GameStandInWindows.h"

#include "game/core/GameWindowTypes.h"

using VK50::TTypeIdentity;
using VK50::TypeIdentityOf;

VK50_NO_ICF VK50::TWindow* GameJoinPieces() { return new TGameJoinPieces; }
VK50_NO_ICF VK50::TWindow* GameWheels() { return new TGameWheels; }

void TMiniGameDialog::Skip() {
  if (IsSkipHeld()) return;
  HideButtons();
  SetSkipHeld(true);
  mSolved = true;
}

bool TGameJoinPieces::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&GameJoinPieces) || TBaseDialog::IsA(identity);
}

TGameJoinPieces* TGameJoinPieces::Cast(VK50::TWindow* window) {
  return CastGameWindow<TGameJoinPieces>(window, TypeIdentityOf(&GameJoinPieces));
}

bool TGameWheels::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&GameWheels) || TBaseDialog::IsA(identity);
}

TGameWheels* TGameWheels::Cast(VK50::TWindow* window) {
  return CastGameWindow<TGameWheels>(window, TypeIdentityOf(&GameWheels));
}
