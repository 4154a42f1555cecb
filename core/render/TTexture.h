// TTexture: the abstract image asset that every 2D drawing goes through, the
// record of one textured draw (TDrawParams) and the quad geometry shared by
// every texture kind. Kinds: TSurfaceTexture (pixels in a device texture),
// texture proxies (a rectangle of an atlas page) and animated textures.
//
// Draw flags: 0x01 mirror horizontally, 0x02 mirror vertically, 0x04 draw
// the source rectangle only, 0x08 place the anchor at the origin (else the
// quad's centre), 0x10 mirror in place (else about the origin), 0x20 the
// source rectangle holds the image turned by 90 degrees.
//
// Rules:
// - Draws do something only between TRenderer::Begin2d and End2d, on the
//   main thread; elsewhere they are silently ignored.
// - Lookup and creation may run on the main and the loader thread (the asset
//   manager's lock serialises registration).
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TColor.h"
#include "core/foundation/TMat.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TString.h"
#include "core/render/TAsset.h"

namespace VK50 {

struct TDrawParams {
  // Maps quad space to the screen: x' = m0·x + m3·y + m6, y' = m1·x + m4·y + m7.
  TMat3 transform;
  float anchorX = 0, anchorY = 0;
  TColor color{1, 1, 1, 1};
  float alpha = 1;
  TRect source;
  std::uint32_t flags = 0;
  // 2D blend mode of this draw; -1 keeps the effect's.
  std::int32_t blendMode = -1;
};

class TTexture : public TAsset {
 public:
  VK50_TYPE_IDENTITY(TTexture)

  enum : std::uint32_t {
    kMirrorX = 0x01,
    kMirrorY = 0x02,
    kUseSource = 0x04,
    kUseAnchor = 0x08,
    kMirrorInPlace = 0x10,
    kSourceRotated = 0x20,
  };

  VK50_ASSET_KIND("TTexture", TAsset)

  virtual void DrawWithParams(const TDrawParams& params) = 0;
  virtual void Draw(float x, float y, float alpha, float scale, float angle, std::uint32_t flags);
  // rect null: the whole texture.
  virtual void CopyTo(int x, int y, const TRect* rect, const std::shared_ptr<TTexture>& destination) = 0;
  // Pitch in pixels; mode 1 read, 2 write, other values both.
  virtual bool Lock(std::uint32_t*& pixels, int& pitch, int mode) = 0;
  virtual void Unlock() = 0;
  virtual bool IsLocked() { return false; }
  virtual int GetWidth() = 0;
  virtual int GetHeight() = 0;
  virtual TString GetFileName() = 0;
  virtual bool IsSlow() = 0;
  virtual bool IsRenderTarget() = 0;
  virtual bool HasAlpha() = 0;
  virtual void Clear() = 0;
  virtual bool Save(const TString& fileName, float quality) = 0;
  // Four corners (eight floats) and, when uv is given, uLeft, vTop, uRight,
  // vBottom.
  virtual void BuildQuad(const TDrawParams& params, float* corners, float* uv);
  // BuildQuad for a texture of the given size (what GetWidth and GetHeight
  // answer), without asking for it.
  void BuildQuadOfSize(const TDrawParams& params, float* corners, float* uv, int width, int height);
  virtual bool IsRotated() { return false; }
  virtual bool IsNoRotate() { return false; }
  // Where the image lies inside its device surface; false when it fills it.
  virtual bool GetTexCoordTransform(float& offsetU, float& offsetV, float& scaleU, float& scaleV,
                                    bool& rotated) = 0;

  // The registered texture of a name, else a new surface texture for it.
  static std::shared_ptr<TTexture> GetTexture(const TString& name);
  static std::shared_ptr<TTexture> FindTexture(const TString& name);
  static std::shared_ptr<TTexture> FromAsset(const std::shared_ptr<TAsset>& asset);
  // Kind: 1 render target, 2 dynamic, 3 slow, 4 kept pixels, 5 kept pixels
  // and dynamic.
  static std::shared_ptr<TTexture> CreateTexture(int width, int height, bool alpha, int kind);
  // The texture of an image whose alpha comes from a mask image, loaded on
  // first use.
  static std::shared_ptr<TTexture> GetMaskedTexture(const TString& image, const TString& mask);

  // The process-wide flip-in-place flag (start-up sets it from the setting
  // "noflipcenter"): mirroring then always swaps corners in place.
  static void SetFlipInPlace(bool on);
  static bool GetFlipInPlace();
};

// Installs GetTexture as the asset manager's maker for "jpg", "png", "jp2"
// and "pvr" names; start-up calls it before the loader runs.
void RegisterTextureKind();

}  // namespace VK50
