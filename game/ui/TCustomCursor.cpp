/*
 * Supplies the settings' cursor hooks and the overlay that draws the cursor. The create hook makes
 * a cursor, gives it to the window manager as an overlay and activates it, which sizes it to the
 * screen; the release hook only drops its sprite. Moves store the pointer's screen position and
 * end the wait for the first move, after which Draw places the sprite at that position plus the
 * hot spot.
 */
#include "game/ui/TCustomCursor.h"

#include "core/foundation/TDrawTransform.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/render/TRenderer.h"
#include "core/sprite/TAnimatedSprite.h"
#include "game/base/TSettings.h"

void AttachCustomCursorToSettings() {
  TSettingsHooks& hooks = TSettings::Hooks();
  hooks.makeCustomCursor = [](TCustomCursor*& cursor, VK50::TWindowManager& manager) {
    cursor = new TCustomCursor;
    manager.AddOverlay(cursor);
    cursor->Activate();
  };
  hooks.releaseCustomCursor = [](TCustomCursor& cursor) { cursor.SetSprite(nullptr, 0.0f, 0.0f); };
}

TCustomCursor::TCustomCursor() = default;
TCustomCursor::~TCustomCursor() = default;

bool TCustomCursor::Activate() {
  if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) {
    if (VK50::TWindow* screen = manager->GetScreen()) SetSize(screen->GetWidth(), screen->GetHeight());
  }
  return VK50::TWindow::Activate();
}

bool TCustomCursor::OnMouseMove(const VK50::TPoint& point) {
  if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) {
    if (VK50::TModalWindow* top = manager->GetTopModal()) top->TrackWindow(this);
  }
  const VK50::TPoint screen = LocalToScreen(point);
  SetCursorPosition(static_cast<float>(screen.x), static_cast<float>(screen.y));
  mWaitingForMove = false;
  // The move is never consumed, so windows below still receive it.
  return false;
}

void TCustomCursor::Draw() {
  if (!mCursorVisible || mWaitingForMove || mSprite == nullptr) return;
  // The sprite's own matrix carries the place, and the transform below uses offset 0 and scale 1:
  // pointer (100, 50) with hot spot (-8, -8) puts 92 and 42 into entries 6 and 7.
  VK50::TMat3& transform = mSprite->GetTransform().transform;
  transform[6] = mX + mHotX;
  transform[7] = mY + mHotY;
  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  // Opens a 2D pass only when none is open, and closes only the one it opened.
  const bool begun = !renderer->IsIn2d() && renderer->Begin2d();
  mSprite->Draw(VK50::TDrawTransform(VK50::TVec2(0, 0), 1, 1), -1);
  if (begun) renderer->End2d();
}

void TCustomCursor::SetSprite(const std::shared_ptr<VK50::TAnimatedSprite>& sprite, float hotX, float hotY) {
  mSprite = sprite;
  mHotX = hotX;
  mHotY = hotY;
}
