// The cursor the game draws itself when the player chose the custom cursor:
// an overlay window over the whole screen that follows the mouse and draws
// the cursor sprite at the pointer plus its hot spot, above everything else.
// It draws nothing before the first move, without a sprite or while not
// shown; moves update the position even then, so showing it again draws it
// in the right place at once. It never consumes a move or a leave. The
// window manager owns it (it is an overlay); the player settings keep a
// pointer. Main thread only.
#pragma once

#include <memory>

#include "core/gui/TWindow.h"

namespace VK50 {
class TAnimatedSprite;
}

// Makes the player settings create the cursor at start-up (an overlay,
// activated) and release its sprite when they go.
void AttachCustomCursorToSettings();

class TCustomCursor : public VK50::TWindow {
 public:
  TCustomCursor();
  ~TCustomCursor() override;

  // Takes the screen's size.
  bool Activate() override;
  void Draw() override;
  // Joins the top dialog's tracking list so moves keep coming, and follows
  // the mouse; never consumes the move.
  bool OnMouseMove(const VK50::TPoint& point) override;
  bool OnMouseLeave() override { return false; }

  // An empty sprite releases the held one. The hot spot is added to the
  // pointer when drawing: (-8, -8) draws 8 left of and 8 above it.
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
  bool IsWaitingForMove() const { return mWaitingForMove; }

 private:
  std::shared_ptr<VK50::TAnimatedSprite> mSprite;
  float mHotX = 0.0f;
  float mHotY = 0.0f;
  float mX = 0.0f;
  float mY = 0.0f;
  bool mWaitingForMove = true;
  bool mCursorVisible = true;
};
