// The lock screen (script type "LockScreen"): an overlay over the play area
// that locks it for a moment after repeated clicks that hit nothing. It is
// always named "LockScreen", so that the game controller and the
// hidden-object scenes find it and hand it their missed clicks (OnClick).
// The fifth counted miss shows it: its image, centred on the click, at full
// opacity for 2 s, then fading out over half a second on its own timer;
// clicks are swallowed while it shows, and "OnActive" (Lua) runs in the GUI
// script each time it appears. A found item, an item use and a drop reset
// the counter (ResetClickCount).
//
// The window's alpha is its state: above 0 means shown. It starts hidden
// whatever its description gives, so it can never block every click from
// the start. Description keys: "OnActive", "image". Main thread only.
#pragma once

#include <memory>

#include "core/gui/TPoint.h"
#include "game/base/TWindowRGBA.h"

namespace VK50 {
class TTexture;
}

VK50::TWindow* LockScreen();

class TLockScreen : public TWindowRGBA {
 public:
  static constexpr int kClicksToShow = 5;
  static constexpr float kShowSeconds = 2.0f;
  static constexpr float kFadeSeconds = 0.5f;

  TLockScreen();
  ~TLockScreen() override;

  static VK50::TTypeIdentity TypeIdentity() { return VK50::TypeIdentityOf(&LockScreen); }
  static TLockScreen* Cast(VK50::TWindow* window);
  // The window "LockScreen" below the window manager's screen when it is a
  // lock screen, else null.
  static TLockScreen* Find();

  VK50_WINDOW_KIND("TLockScreen")
  // Names the window "LockScreen", reads "OnActive" and "image".
  void Init(VK50::TWindowStyle& style) override;
  // The base's keys, then hidden again.
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  void Draw() override;
  // The show time and the fade; always keeps the task (it detaches itself
  // once hidden).
  bool Update() override;
  // Handled exactly while shown.
  bool OnMouseDown(const VK50::TPoint& point) override;
  bool OnMouseUp(const VK50::TPoint&) override { return false; }
  bool OnMouseMove(const VK50::TPoint&) override { return false; }

  // A click that hit nothing, in the coordinates the image is centred in:
  // ignored while shown, otherwise remembered and counted; the fifth shows
  // the overlay and clears the counter.
  void OnClick(const VK50::TPoint& point);
  void ResetClickCount() { mClicks = 0; }
  // A hidden-object scene's missed click and found item.
  void CountMissedClick(const VK50::TPoint& point) override { OnClick(point); }
  void ForgiveMissedClicks() override { ResetClickCount(); }
  int GetClickCount() const { return mClicks; }
  bool IsShown() const { return GetAlpha() > 0; }
  const VK50::TPoint& GetClickPoint() const { return mClickPoint; }
  float GetShownTime() const { return mShownTime; }

 private:
  void ShowOverlay();

  VK50::TString mImage;
  VK50::TString mOnActive;
  std::shared_ptr<VK50::TTexture> mTexture;
  VK50::TPoint mClickPoint{0, 0};
  float mShownTime = 0;
  int mClicks = 0;
};
