// TAnimatedTexture: a texture asset made of the frames of one image. Each
// frame is a rectangle of the image with a registration point, an optional
// 2x3 matrix, an alpha factor and anchors; the description file
// (AnimationFile.h) also gives the timelines that play it. To the renderer it
// is a texture whose size and drawing are those of its current frame.
//
// Names: "anim/door" (the description anim/door.xml) with options after "?":
// "image=<file>" replaces the description's image, "norotate",
// "keepsurface", "proxyload" (frames come from an atlas: no load now, no
// frame textures over the image), "mask=<file>".
//
// Frame textures: after a load over an image, each frame is a texture that
// draws its rectangle of the image; after the atlas builder packed the
// frames, BuildFrames takes its registered proxies instead. The renderer's
// bind of an animated texture as an effect texture (AnimatedTextureFrame)
// finds a device texture only for atlas proxies.
//
// Rules for callers:
// - Held by shared pointers; made by Get, Create or the asset manager (the
//   "xml" and "anm" kinds, installed by RegisterAnimatedTextureKind).
// - The current frame is shared by everyone who draws the texture: a drawer
//   sets it right before it draws or measures (TAnimatedSprite does).
// - Loading runs on the loader thread; every frame query on the main thread
//   waits for a pending load first, so frames are never read half-built.
// - Frame queries take indices as given: out of range answers zero
//   rectangles (GetRegPoint answers (0, 0)).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/render/TTexture.h"
#include "core/sprite/TAnimatedTextureData.h"

namespace VK50 {

class TAnimatedTexture : public TTexture {
 public:
  VK50_TYPE_IDENTITY(TAnimatedTexture)

  explicit TAnimatedTexture(const TString& assetName);
  ~TAnimatedTexture() override;

  VK50_ASSET_KIND("TAnimatedTexture", TTexture)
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
  TString GetFileName() override { return mData.assetName; }
  bool IsSlow() override;
  bool IsRenderTarget() override;
  bool HasAlpha() override;
  void Clear() override;
  bool Save(const TString& fileName, float quality) override;
  bool IsNoRotate() override { return mData.noRotate; }
  bool GetTexCoordTransform(float&, float&, float&, float&, bool&) override { return false; }

  // Empty when the description (base name with ".xml") does not exist or a
  // "mask=" image is missing; else the registered texture or a new one.
  static std::shared_ptr<TAnimatedTexture> Get(const TString& name, bool loadNow);
  static std::shared_ptr<TAnimatedTexture> Create(const TString& name, bool loadNow);
  static std::shared_ptr<TAnimatedTexture> FindRegistered(const TString& name);
  static std::shared_ptr<TAnimatedTexture> CastShared(const std::shared_ptr<TAsset>& asset);

  int GetFrameCount();
  // Kept when -1 <= index < frame count; -1 shows nothing.
  void SetCurrentFrame(int index);
  int GetCurrentFrame();
  std::shared_ptr<TTexture> GetCurrentFrameTexture();
  TRect GetFrameSourceRect(int index);
  // (-regX, -regY, w - regX, h - regY).
  TRect GetFrameRect(int index);
  TRect GetAllFramesRect();
  void GetRegPoint(int index, int& x, int& y);
  // The frame record, or null out of range.
  const TAnimatedTextureFrame* GetFrame(int index);
  std::shared_ptr<TKeyFramedAnimation> GetTimeline(const TString& name);
  // Frame textures from the proxies the atlas builder registered as
  // "<name without options>[<frame>]".
  void BuildFrames();
  const std::shared_ptr<TTexture>& GetImage() const { return mImage; }
  // The atlas holds the frames now; the image may go.
  void DropImage() { mImage.reset(); }
  bool IsKeepSurface() const { return mData.keepSurface; }

  // Applies the frame's matrix and alpha and its registration point (when
  // params has no anchor of its own) to a draw of that frame.
  static void ApplyFrame(const TAnimatedTextureFrame& frame, TDrawParams& params);

 private:
  // Waits for a load not yet done (main thread).
  void EnsureLoaded();
  bool LoadDescription();
  bool LoadImage();
  void ResolveAtlasFrames();
  // The frame's texture, or null.
  TTexture* FrameTexture(int index) const;

  TAnimatedTextureData mData;
  TString mImageOverride;
  std::vector<std::shared_ptr<TTexture>> mFrameTextures;
  std::shared_ptr<TTexture> mImage;
  // The texture that Lock locked, for Unlock.
  std::shared_ptr<TTexture> mLocked;
};

// Installs the animated texture as the asset manager's "xml" and "anm" kind,
// the renderer's animated-texture answer, the atlas build's access and the
// playback's texture access.
// Start-up calls it before the loader runs.
void RegisterAnimatedTextureKind();

}  // namespace VK50
