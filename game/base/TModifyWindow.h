// The base of the game windows that show one image and change it every frame
// (the sky, the progress bar, the main menu): an image name and whether the
// window takes the image's size, read from the description, the texture,
// loaded when the subclass is ready (LoadImage), and Modify, called every
// frame with the elapsed seconds. It has no script type of its own.
//
// Description keys: "image" (default none), "sizeFromImage" (default true),
// "w" and "h" (raw values, default 32).
//
// An image that cannot be loaded shows as an opaque red texture of the
// window's size, drawn into a render target (an ordinary texture would not
// take the fill). Main thread only.
#pragma once

#include <memory>

#include "game/base/TWindowRGBA.h"

namespace VK50 {
class TTexture;
}

// The creator; its address is TModifyWindow's identity.
VK50::TWindow* ModifyWindow();

class TModifyWindow : public TWindowRGBA {
 public:
  TModifyWindow();
  ~TModifyWindow() override;

  VK50_WINDOW_KIND("TModifyWindow")
  // The base's keys, then "image", "sizeFromImage", "w" and "h"; the image
  // is not loaded here.
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  // The base's step, then Modify with the own timer's or the game's frame
  // time; keeps the window's task.
  bool Update() override;
  virtual void Modify(float elapsed);

  // Loads the image once; nothing without an image name or with a texture.
  void LoadImage();

  const std::shared_ptr<VK50::TTexture>& GetTexture() const { return mTexture; }
  const VK50::TString& GetImageName() const { return mImageName; }
  bool GetSizeFromImage() const { return mSizeFromImage; }

 private:
  VK50::TString mImageName;
  std::shared_ptr<VK50::TTexture> mTexture;
  bool mSizeFromImage = true;
};
