/*
 * Supplies the layer window's creator, whose address is its IsA identity.
 */
#include "game/base/TLayerWindow.h"

VK50_NO_ICF VK50::TWindow* LayerWindow() { return new TLayerWindow; }

bool TLayerWindow::IsA(VK50::TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&LayerWindow) || VK50::TWindow::IsA(identity);
}
