// TProxyTexture: a texture that stands for a rectangle of another texture,
// normally an atlas page. It carries the name of the image it replaces and is
// registered under that name (and under the name without options), so that
// TTexture::GetTexture and the animated textures find the proxy instead of
// loading the image. It holds no pixels: every draw goes to the source with
// the rectangle filled in; locking, copying, clearing and saving do nothing.
//
// A rotated proxy's rectangle holds the image turned by 90 degrees counter-
// clockwise (as the atlas copies it); the proxy reports the upright size and
// draws the image upright. A part asked for with flag 0x04 is given in the
// upright image's coordinates.
//
// Rules:
// - The source is a surface texture; the proxy keeps it alive.
// - Loaded (state 1) from creation; the loader never processes a proxy.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TRect.h"
#include "core/render/TTexture.h"

namespace VK50 {

class TProxyTexture : public TTexture {
 public:
  VK50_TYPE_IDENTITY(TProxyTexture)

  ~TProxyTexture() override;

  VK50_ASSET_KIND("TProxyTexture", TTexture)
  bool Process() override { return TAsset::Process(); }

  void DrawWithParams(const TDrawParams& params) override;
  void CopyTo(int, int, const TRect*, const std::shared_ptr<TTexture>&) override {}
  bool Lock(std::uint32_t*&, int&, int) override { return false; }
  void Unlock() override {}
  bool IsLocked() override { return false; }
  int GetWidth() override;
  int GetHeight() override;
  TString GetFileName() override { return mName; }
  bool IsSlow() override { return mSource->IsSlow(); }
  bool IsRenderTarget() override { return mSource->IsRenderTarget(); }
  bool HasAlpha() override { return mSource->HasAlpha(); }
  void Clear() override {}
  bool Save(const TString&, float) override { return false; }
  void BuildQuad(const TDrawParams& params, float* corners, float* uv) override;
  bool IsRotated() override { return mRotated; }
  bool IsNoRotate() override { return mNoRotate; }
  bool GetTexCoordTransform(float& offsetU, float& offsetV, float& scaleU, float& scaleV, bool& rotated) override;
  virtual void GetSurfaceSize(int& width, int& height) {
    width = 0;
    height = 0;
  }
  virtual void OnLoaded() {}

  // A proxy for rect of source, registered under name and under name without
  // options; empty when source is empty.
  static std::shared_ptr<TProxyTexture> Create(const TString& name, const TRect& rect, bool rotated,
                                               const std::shared_ptr<TTexture>& source);
  // The texture registered under the name, when it is a texture.
  static std::shared_ptr<TTexture> Resolve(const TString& name);
  // The source of a proxy; empty for every other texture. The renderer binds
  // it in place of the proxy.
  static std::shared_ptr<TTexture> SourceOf(const std::shared_ptr<TTexture>& texture);
  // The same without taking a reference.
  static TTexture* PeekSourceOf(const TTexture* texture);

  const std::shared_ptr<TTexture>& GetSource() const { return mSource; }
  const TRect& GetRect() const { return mRect; }

 private:
  TProxyTexture() = default;

  std::shared_ptr<TTexture> mSource;
  float mTexCoordOffsetU = 0, mTexCoordOffsetV = 0, mTexCoordScaleU = 1, mTexCoordScaleV = 1;
  TRect mRect;
  bool mRotated = false;
  bool mNoRotate = false;
  TString mName;
};

}  // namespace VK50
