#include "game/items/TISpyWindow.h"

#include "core/foundation/TBuffer.h"

VK50_NO_ICF VK50::TWindow* ISpyWindow() { return new TISpyWindow; }

bool TISpyWindow::IsA(VK50::TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&ISpyWindow) || TWindowRGBA::IsA(identity);
}

TISpyWindow* TISpyWindow::Cast(VK50::TWindow* window) {
  return CastGameWindow<TISpyWindow>(window, VK50::TypeIdentityOf(&ISpyWindow));
}

void TISpyWindow::SaveNames(VK50::TBuffer& buffer) const {
  for (const VK50::TString& name : mNames) buffer.AppendString(name);
}

bool TISpyWindow::LoadNames(VK50::TBuffer& buffer) {
  VK50::TString names[kNameCount];
  for (VK50::TString& name : names) name = buffer.ReadString();
  if (buffer.Failed()) return false;
  for (int i = 0; i < kNameCount; ++i) mNames[i] = names[i];
  return true;
}
