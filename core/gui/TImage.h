// The bitmap window: shows one texture at its own position, sized from the
// image and a scale (rounded half up), optionally mirrored, turned by a
// quarter turn (width and height exchanged), given an alpha-mask image, or
// scaled to the screen. The slider's thumb and the button states are image
// windows too.
//
// Rules: main thread only. The texture is shared with every other holder.
// A window without a texture draws nothing; it counts as opaque (0x1000)
// unless its image has an alpha channel or was asked for with one.
#pragma once

#include <memory>

#include "core/gui/TWindow.h"

namespace VK50 {

class TTexture;

// The script creator of the type "Bitmap"; its address is TImage's type
// identity.
TWindow* Bitmap();

class TImage : public TWindow {
 public:
  // Texture draw flags of the two mirrorings (mirror in place).
  static constexpr std::uint32_t kFlipHorizontal = 0x11;
  static constexpr std::uint32_t kFlipVertical = 0x12;

  TImage();
  ~TImage() override;

  TString GetClassName() const override { return "TImage"; }
  bool IsA(TTypeIdentity identity) const override;
  // Reads "image", "mask", "scale", "alpha", "mipmap", "hflip", "vflip",
  // "rotate" and "autoscale", loads the image, then runs the base Init.
  void Init(TWindowStyle& style) override;
  void Draw() override;

  // Resizes the window to the texture at the scale (nothing without one).
  void SetImage(float scale, const std::shared_ptr<TTexture>& texture);
  void SetRotated(bool rotated);
  void SetDrawFlags(std::uint32_t flags);
  std::uint32_t GetDrawFlags() const { return mDrawFlags; }
  const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }
  float GetScale() const { return mScale; }
  bool IsRotated() const { return mRotated; }

 private:
  void SizeToImage();

  std::shared_ptr<TTexture> mTexture;
  float mScale = 1.0f;
  float mAlpha = 1.0f;
  std::uint32_t mDrawFlags = 0;
  bool mRotated = false;
};

}  // namespace VK50
