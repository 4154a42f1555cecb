// An effect the game controller places by itself (the inventory effect, the
// opaque effect): where its sprite stands, at which scale, and the Lua lines
// given to its script ("gActive = true;" starts it, "gActive = false;" stops
// it). It keeps the position and the last line; once it holds an effect
// sprite (SetSprite) the position and the lines go to the sprite as well.
// Main thread only.
#pragma once

#include <memory>
#include <utility>

#include "core/foundation/TString.h"
#include "game/fx/TFxSprite.h"

class TGameFx {
 public:
  void SetPosition(float x, float y, float scale) {
    mX = x;
    mY = y;
    mScale = scale;
    if (mSprite != nullptr) mSprite->SetPosition(x, y);
  }
  float GetX() const { return mX; }
  float GetY() const { return mY; }
  float GetScale() const { return mScale; }

  void RunScript(const VK50::TString& text) {
    mLastScript = text;
    if (mSprite != nullptr) mSprite->DoLuaString(text);
  }
  const VK50::TString& GetLastScript() const { return mLastScript; }

  void SetSprite(std::shared_ptr<TFxSprite> sprite) { mSprite = std::move(sprite); }
  const std::shared_ptr<TFxSprite>& GetSprite() const { return mSprite; }

 private:
  float mX = 0.0f;
  float mY = 0.0f;
  float mScale = 1.0f;
  VK50::TString mLastScript;
  std::shared_ptr<TFxSprite> mSprite;
};
