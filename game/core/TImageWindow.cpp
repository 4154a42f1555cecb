/*
 * Registers the image window's factory and type identity, and keeps its save hooks, which write
 * nothing and accept any buffer that has not failed.
 */
#include "game/core/TImageWindow.h"

#include "core/foundation/TBuffer.h"

// This function's address serves as the class's type identity in IsA and Cast.
VK50_NO_ICF VK50::TWindow* ImageWindow() { return new TImageWindow; }

bool TImageWindow::IsA(VK50::TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&ImageWindow) || TWindowRGBA::IsA(identity);
}

TImageWindow* TImageWindow::Cast(VK50::TWindow* window) {
  return CastGameWindow<TImageWindow>(window, VK50::TypeIdentityOf(&ImageWindow));
}

void TImageWindow::SaveCommon(VK50::TBuffer&) {}

bool TImageWindow::LoadCommon(VK50::TBuffer& buffer) { return !buffer.Failed(); }
