// TSurfaceTexture: the texture that holds pixels, in one device texture kept
// by its texture data (TTextureData.h, made by the render view). It is made
// empty (render targets, dynamic textures for movies and glyph caches,
// scratch surfaces, kept-pixel textures) or from an image name with options.
//
// A slow texture is loaded and its pixels can be locked, copied and saved,
// but it is never drawn. A texture whose image covers only part of its
// surface is a sub-surface: its texture coordinates are scaled by the covered
// part. A scale variant ("~x2", "~x05") covers its whole surface and is drawn
// whole over its logical size.
//
// Rules:
// - Every access to the device texture's pixels (Lock, CopyTo, Save) is made
//   under the renderer's recursive lock; a locked texture holds that lock on
//   the locking thread until Unlock (drawing on other threads waits).
// - Lock refuses render targets except for reading, and a texture already
//   locked. CopyTo does nothing on the main thread while a frame or a render
//   target is open.
// - Image names: a file name and options after "?" ("slow", "simple",
//   "norotate", "alpha", "noalpha", "mipmap", "mask=<image>", "noqueue"),
//   found by substring. An image "x.jpg" takes its alpha from "x.mask.png"
//   beside it; "~x2" and "~x05" in the real path make the logical size half
//   or twice the pixel size. An image wider or higher than GetMaxTextureSize
//   loads only as a slow texture ("slow", or the setting "autoslow").
// - A load fails (state 2) when the image or its mask cannot be read or the
//   device texture cannot be made and filled. Save writes only ".jpg" and
//   ".png" names. The file half lives in TSurfaceTextureFile.cpp.
// - Empty textures are loaded (state 1) from creation; one registered with an
//   empty name is keyed "<hex address>:tex:r" until it dies.
#pragma once

#include <memory>

#include "core/render/TTexture.h"

namespace VK50 {

class TTextureData;

// The largest side of one image's device texture (and of an atlas page).
int GetMaxTextureSize();

class TSurfaceTexture : public TTexture {
 public:
  VK50_TYPE_IDENTITY(TSurfaceTexture)

  ~TSurfaceTexture() override;

  VK50_ASSET_KIND("TSurfaceTexture", TTexture)

  void ReleaseDeviceResources() override;
  void RestoreDeviceResources() override;
  bool Process() override;

  void DrawWithParams(const TDrawParams& params) override;
  void CopyTo(int x, int y, const TRect* rect, const std::shared_ptr<TTexture>& destination) override;
  bool Lock(std::uint32_t*& pixels, int& pitch, int mode) override;
  void Unlock() override;
  bool IsLocked() override;
  int GetWidth() override;
  int GetHeight() override;
  TString GetFileName() override;
  bool IsSlow() override;
  bool IsRenderTarget() override;
  bool HasAlpha() override;
  void Clear() override;
  bool Save(const TString& fileName, float quality) override;
  bool IsNoRotate() override;
  bool GetTexCoordTransform(float& offsetU, float& offsetV, float& scaleU, float& scaleV, bool& rotated) override;
  virtual void GetSurfaceSize(int& width, int& height);
  // Run after every successful load or creation.
  virtual void OnLoaded() {}

  // Texture for an image name (lower-cased); empty when no image file exists.
  static std::shared_ptr<TSurfaceTexture> Create(const TString& name, bool wait);
  // Texture with the colour of the image and the alpha of the mask's red
  // channel, registered as "<image>?mask=<mask>"; empty when either has no
  // file, or, with loadNow, when the load fails.
  static std::shared_ptr<TSurfaceTexture> CreateMasked(const TString& image, const TString& mask, bool loadNow);
  // Empty texture with its device texture made at once (cleared). Kind:
  // 1 render target, 2 dynamic, 3 slow, 4 kept pixels, 5 kept pixels and
  // dynamic. Registered under its address key when asked.
  static std::shared_ptr<TSurfaceTexture> CreateEmpty(int width, int height, bool alpha, int kind, bool reg);
  // A new texture with its data; registered under the name (or the address
  // key for an empty name) unless unregistered.
  static std::shared_ptr<TSurfaceTexture> NewSurfaceTexture(const TString& name, bool unregistered);
  TString MakeAddressKey() const;
  // The image file of a name with its options kept; "" when none exists.
  static TString FindImageFile(const TString& name);
  // Reads the image (and mask) into the data.
  static bool LoadImageFile(TTextureData* data, const TString& name, const TString& mask);

  static std::shared_ptr<TSurfaceTexture> FromAsset(const std::shared_ptr<TAsset>& asset);
  // Follows texture proxies to their source texture; empty for other kinds.
  static std::shared_ptr<TSurfaceTexture> FromTexture(const std::shared_ptr<TTexture>& texture);

  void UpdateTexCoordTransform();
  TTextureData* GetData() const { return mData; }

 protected:
  TSurfaceTexture();

 private:
  // A waited load when the texture is not loaded yet.
  void EnsureLoaded();

  TTextureData* mData = nullptr;
  bool mAddressKeyed = false;
};

}  // namespace VK50
