// The loading screen: a full-screen window outside the modal stack that
// draws and presents a whole frame by itself (at most one every 16 ms)
// whenever game code calls Draw during long work on the main thread, while
// the normal frame does not run. Its content is made by a loading script run
// with the screen as the current window; scripts show and hide it with the
// Lua functions "ShowLoadingScreen" and "HideLoadingScreen", which the
// screen sets in the GUI script when it is made.
//
// TLoadingScreenAnimation is the window type "LoadingScreenAnimation": a
// window sized to an animated texture's frames that plays its timeline
// "main" in a loop.
//
// Rules: main thread only. There is one loading screen per process (Get
// makes it); it is never added to the window tree, so it is deleted directly
// (at shutdown), and its destructor forgets it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/gui/TWindow.h"

namespace VK50 {

class TAnimatedSprite;

class TLoadingScreen : public TWindow {
 public:
  // Hidden, the device's size, named "LoadingScreen".
  TLoadingScreen();
  ~TLoadingScreen() override;

  // The process's loading screen, made on first use.
  static TLoadingScreen* Get();
  // The one made, or null; makes none.
  static TLoadingScreen* GetExisting();

  VK50_WINDOW_KIND("TLoadingScreen")
  // Black, then the window and its children, in a frame of its own that is
  // presented; nothing when hidden, within 15 ms of the last own frame, or
  // while the renderer is already drawing.
  void Draw() override;
  // Handled exactly while the screen is shown.
  bool OnMouseDown(const TPoint& point) override;
  bool OnMouseUp(const TPoint& point) override;
  bool OnMouseMove(const TPoint& point) override;

  // Runs the file's Lua with the screen as the current window; a file that
  // does not open does nothing.
  void RunScript(const TString& fileName);
  // Shows the screen and presents a frame at once.
  void Show();
  void Hide();

 private:
  std::uint32_t mLastDrawTime = 0;
};

// The script creator of "LoadingScreenAnimation"; its address is the type's
// identity.
TWindow* LoadingScreenAnimation();

class TLoadingScreenAnimation : public TWindow {
 public:
  TLoadingScreenAnimation() = default;
  ~TLoadingScreenAnimation() override;
  static TWindow* Create() { return LoadingScreenAnimation(); }

  VK50_WINDOW_KIND("TLoadingScreenAnimation")
  // "animation": the animated texture; the window takes the size of all its
  // frames and plays "main".
  void Init(TWindowStyle& style) override;
  // Draws the sprite and starts "main" again once it has ended.
  void Draw() override;

  const std::shared_ptr<TAnimatedSprite>& GetSprite() const { return mSprite; }

 private:
  std::shared_ptr<TAnimatedSprite> mSprite;
};

}  // namespace VK50
