// The cursor the game draws itself when the player chose the custom cursor:
// an overlay window over the whole screen that follows the mouse and keeps
// the sprite to draw with its hot spot. This is its least form: it tracks
// the position and the visible flag and holds the sprite, and draws
// nothing yet. The window manager owns it (it is an overlay); the player
// settings keep a pointer. Main thread only.
#pragma once

#include <memory>

#include "core/gui/TWindow.h"

namespace VK50 {
class TAnimatedSprite;
}

class TCustomCursor : public VK50::TWindow {
 public:
  VK50::TString GetClassName() const override { return "TCustomCursor"; }
  // Takes the screen's size.
  bool Activate() override;
  // Follows the mouse; never consumes the move.
  bool OnMouseMove(const VK50::TPoint& point) override;

  // An empty sprite clears it.
  void SetSprite(const std::shared_ptr<VK50::TAnimatedSprite>& sprite, float hotX, float hotY);
  const std::shared_ptr<VK50::TAnimatedSprite>& GetSprite() const { return mSprite; }
  float GetHotX() const { return mHotX; }
  float GetHotY() const { return mHotY; }

  float GetX() const { return mX; }
  float GetY() const { return mY; }
  void SetCursorPosition(float x, float y) {
    mX = x;
    mY = y;
  }
  bool IsCursorVisible() const { return mCursorVisible; }
  void SetCursorVisible(bool visible) { mCursorVisible = visible; }

 private:
  std::shared_ptr<VK50::TAnimatedSprite> mSprite;
  float mHotX = 0.0f;
  float mHotY = 0.0f;
  float mX = 0.0f;
  float mY = 0.0f;
  bool mCursorVisible = false;
};
