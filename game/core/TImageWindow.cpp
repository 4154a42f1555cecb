#include "game/core/TImageWindow.h"

#include "core/foundation/TBuffer.h"

VK50_NO_ICF VK50::TWindow* ImageWindow() { return new TImageWindow; }

bool TImageWindow::IsA(VK50::TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&ImageWindow) || TWindowRGBA::IsA(identity);
}

TImageWindow* TImageWindow::Cast(VK50::TWindow* window) {
  if (window == nullptr || !window->IsA(VK50::TypeIdentityOf(&ImageWindow))) return nullptr;
  return dynamic_cast<TImageWindow*>(window);
}

void TImageWindow::SaveCommon(VK50::TBuffer&) {}

bool TImageWindow::LoadCommon(VK50::TBuffer& buffer) { return !buffer.Failed(); }
