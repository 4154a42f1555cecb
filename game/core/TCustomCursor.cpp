/*
 * Sizes the cursor overlay to the whole screen when it is activated, keeps the latest mouse
 * position in screen coordinates, and stores the sprite with its hot spot.
 */
#include "game/core/TCustomCursor.h"

#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/sprite/TAnimatedSprite.h"

bool TCustomCursor::Activate() {
  if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) {
    if (VK50::TWindow* screen = manager->GetScreen()) SetSize(screen->GetWidth(), screen->GetHeight());
  }
  return VK50::TWindow::Activate();
}

bool TCustomCursor::OnMouseMove(const VK50::TPoint& point) {
  // The point arrives in window coordinates and is stored in screen coordinates.
  const VK50::TPoint screen = LocalToScreen(point);
  SetCursorPosition(static_cast<float>(screen.x), static_cast<float>(screen.y));
  return false;
}

void TCustomCursor::SetSprite(const std::shared_ptr<VK50::TAnimatedSprite>& sprite, float hotX, float hotY) {
  mSprite = sprite;
  mHotX = hotX;
  mHotY = hotY;
}
