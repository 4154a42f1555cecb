// The sky window: an image that scrolls endlessly in x and y, whose alpha
// can flicker in random bursts ("splashes", for lightning and the like), and
// which can be drawn as a grid mesh whose vertex alpha fades out around given
// grid points ("holes"). Script type "Sky".
//
// Description keys after TModifyWindow's: "anim_active" (default true),
// "speed", "speedy", "splash" (0 turns splashes off), "freq" (default 1;
// below 0.1 turns splashes off as well), "horzVCount", "vertVCount"
// (default 2 each) and "holes", an array of {x, y, r} in grid units.
//
// A grid under 2 x 2 or over the 2D drawer's vertex limit builds no hole
// mesh: the image is then drawn as one quad. Splashes draw on crt_rand.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/foundation/TRect.h"
#include "core/render/TVertexList.h"
#include "game/base/TModifyWindow.h"

VK50::TWindow* Sky();

class TSky : public TModifyWindow {
 public:
  struct THole {
    int x, y, r;
  };

  TSky();
  ~TSky() override;

  static VK50::TTypeIdentity TypeIdentity() { return VK50::TypeIdentityOf(&Sky); }
  static TSky* Cast(VK50::TWindow* window);

  VK50_WINDOW_KIND("TSky")
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  void Draw() override;
  void Modify(float dt) override;

  // The hole mesh over the rectangle; none (and false) for a grid under
  // 2 x 2 or over the drawer's vertex limit.
  bool BuildMesh(int columns, int rows, const VK50::TRect& rect);

  void AddHole(const THole& hole) { mHoles.push_back(hole); }
  void SetAnimActive(bool on) { mAnimActive = on; }
  bool IsAnimActive() const { return mAnimActive; }
  void SetSpeed(float x, float y) {
    mSpeed = x;
    mSpeedY = y;
  }
  // A frequency below 0.1 turns splashes off.
  void SetSplash(float splash, float freq);
  float GetOffsetX() const { return mOffsetX; }
  float GetOffsetY() const { return mOffsetY; }
  float GetSplashWait() const { return mSplashWait; }
  float GetSplashLevel() const { return mSplashLevel; }
  float GetSplashDuration() const { return mSplashDuration; }
  int GetSplashCount() const { return mSplashCount; }
  const std::vector<VK50::TVertex2d>& GetBaseVertices() const { return mBase; }
  const std::vector<std::uint16_t>& GetIndices() const { return mIndices; }

 private:
  void StartSplash();

  float mFreq = 1, mSplash = 0, mSpeed = 0, mSpeedY = 0;
  float mOffsetX = 0, mOffsetY = 0;
  float mSplashTimer = 0, mSplashStart = 0, mSplashLevel = 0, mSplashTarget = 0, mSplashDuration = 0;
  int mSplashCount = 0;
  float mSplashWait = 2.0f;
  std::vector<VK50::TVertex2d> mVertices, mBase;
  std::vector<std::uint16_t> mIndices;
  int mColumns = 2, mRows = 2;
  std::vector<THole> mHoles;
  bool mAnimActive = true;
};
