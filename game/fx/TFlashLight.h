// The flashlight window: a dark overlay image with a lit spot, drawn over the
// window with its texture shifted so that the spot's centre sits on a screen
// point. Mouse moves over rollover windows and the inventory steer the spot;
// scripts glide it to a point and hold it there (MoveTo), or raise the
// ambient light, brightening the overlay over a given time (StartFade).
// Script type "FlashLight"; the game finds it by the name
// "it_flashlight_spot".
//
// Description keys (Init): "name" (default "FlashLight"), "blend", "scale"
// (default 1), "image".
//
// The ambient rise brightens a private copy of the overlay, made when the
// first rise starts, so the shared image and other windows using it keep
// their pixels; a scene that must stay lit raises the ambient again when it
// is built. The spot lands on the overlay's centre when the image has the
// window's size. Mouse events pass through. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/gui/TWindow.h"
#include "game/base/TGameTimer.h"

namespace VK50 {
class TTexture;
}

VK50::TWindow* FlashLight();

class TFlashLight : public VK50::TWindow {
 public:
  static constexpr std::int32_t kPeriodMs = 20;
  static constexpr float kMoveSeconds = 3.0f;

  TFlashLight();
  ~TFlashLight() override;

  static VK50::TTypeIdentity TypeIdentity() { return VK50::TypeIdentityOf(&FlashLight); }
  static TFlashLight* Cast(VK50::TWindow* window);
  // The window named "it_flashlight_spot" below the window manager's screen,
  // when it is a flashlight.
  static TFlashLight* FindSpot();

  VK50_WINDOW_KIND("TFlashLight")
  void Init(VK50::TWindowStyle& style) override;
  void Draw() override;
  // The ambient rise, then the move; leaves the animation task once both
  // are done.
  bool Update() override;
  bool OnMouseDown(const VK50::TPoint&) override { return false; }
  bool OnMouseUp(const VK50::TPoint&) override { return false; }
  bool OnMouseMove(const VK50::TPoint&) override { return false; }

  // Raises the ambient light over the seconds.
  void StartFade(float seconds);
  // lock true: glides the spot from where it is to the point over 3 s; a
  // spot not placed yet (still off the screen, as the window was made)
  // starts from the pointer when the window manager knows where it is.
  // Either way the locked flag becomes lock.
  void MoveTo(const VK50::TPoint& point, bool lock);
  // Mouse positioning: ignored while locked.
  void SetSpotFromMouse(const VK50::TPoint& point) {
    if (!mLocked) SetSpot(point);
  }
  void SetSpot(const VK50::TPoint& point) {
    mSpot = point;
    mPlaced = true;
  }
  const VK50::TPoint& GetSpot() const { return mSpot; }
  bool IsLocked() const { return mLocked; }
  bool IsMoving() const { return mMove.progress < 1; }
  bool IsFading() const { return mAmbientElapsed != mAmbientDuration; }
  const std::shared_ptr<VK50::TTexture>& GetTexture() const { return mTexture; }
  void SetTexture(const std::shared_ptr<VK50::TTexture>& texture) { mTexture = texture; }
  float GetScale() const { return mScale; }
  void SetScale(float scale) { mScale = scale; }
  // The ambient and move timers' time bases move to now.
  void RestartTimers();

 private:
  struct TMove {
    VK50::TPoint start, target, current;
    // In doubles: the distance between two 32-bit points may not fit one,
    // and a float would miss a far target.
    double deltaX = 0, deltaY = 0;
    float progress = 1;
    TGameTimer timer;
    float elapsed = 0, duration = kMoveSeconds;
  };

  void Schedule();
  // The overlay's pixels copied into a texture of this window's own.
  void MakePrivateCopy();
  void Brighten(int amount);

  VK50::TString mImage;
  int mBlend = 0;
  float mScale = 1;
  std::shared_ptr<VK50::TTexture> mTexture;
  bool mPrivate = false;
  VK50::TPoint mSpot{-1000, -1000};
  bool mPlaced = false;
  bool mLocked = false;
  TMove mMove;
  TGameTimer mAmbientTimer;
  float mAmbientElapsed = 0, mAmbientDuration = 0;
};

// Brightens every 32-bit pixel's three colour bytes by the amount,
// saturating at 255; alpha is kept.
void BrightenPixels(std::uint32_t* pixels, int width, int height, int pitch, int amount);
