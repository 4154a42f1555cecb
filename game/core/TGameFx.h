// An effect the game controller places by itself (the inventory effect, the
// opaque effect): where its sprite stands, at which scale, and the Lua lines
// given to its script ("gActive = true;" starts it, "gActive = false;" stops
// it). This is its least form: it keeps the position and the last line, and
// draws nothing. Main thread only.
#pragma once

#include "core/foundation/TString.h"

class TGameFx {
 public:
  void SetPosition(float x, float y, float scale) {
    mX = x;
    mY = y;
    mScale = scale;
  }
  float GetX() const { return mX; }
  float GetY() const { return mY; }
  float GetScale() const { return mScale; }

  void RunScript(const VK50::TString& text) { mLastScript = text; }
  const VK50::TString& GetLastScript() const { return mLastScript; }

 private:
  float mX = 0.0f;
  float mY = 0.0f;
  float mScale = 1.0f;
  VK50::TString mLastScript;
};
