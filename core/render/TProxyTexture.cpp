/*
 * Builds and drives textures that stand for a rectangle of a source texture. Create records the
 * rectangle and rotation, works out the texture-coordinate offset and scale from the source
 * surface's size, and registers the proxy with the asset manager. Drawing and quad building go to
 * the source with the rectangle and the rotation flag filled in. The static helpers let callers
 * find a proxy by name or reach its source.
 */
#include "core/render/TProxyTexture.h"

#include "core/render/TAssetManager.h"
#include "core/render/TSurfaceTexture.h"

namespace VK50 {

TProxyTexture::~TProxyTexture() = default;

std::shared_ptr<TProxyTexture> TProxyTexture::Create(const TString& name, const TRect& rect, bool rotated,
                                                     const std::shared_ptr<TTexture>& source) {
  if (!source) return nullptr;
  std::shared_ptr<TProxyTexture> proxy(new TProxyTexture);
  const int question = name.FindChar('?');
  proxy->mNoRotate = question >= 0 && name.Find("norotate", 0, question) >= 0;
  proxy->mSource = source;
  proxy->mRect = rect;
  proxy->mRotated = rotated;
  int surfaceWidth = 0, surfaceHeight = 0;
  // When the source is not a surface texture or reports a zero size, the transform stays at offset
  // 0 and scale 1. Example: a 1024x512 surface with rect (256,128)-(512,384) gives offsets 0.25
  // and 0.25 and scales 0.25 and 0.5.
  if (std::shared_ptr<TSurfaceTexture> surface = TSurfaceTexture::FromAsset(source))
    surface->GetSurfaceSize(surfaceWidth, surfaceHeight);
  if (surfaceWidth > 0 && surfaceHeight > 0) {
    const float w = static_cast<float>(surfaceWidth), h = static_cast<float>(surfaceHeight);
    proxy->mTexCoordOffsetU = static_cast<float>(rect.left) / w;
    proxy->mTexCoordOffsetV = static_cast<float>(rect.top) / h;
    proxy->mTexCoordScaleU = static_cast<float>(rect.right - rect.left) / w;
    proxy->mTexCoordScaleV = static_cast<float>(rect.bottom - rect.top) / h;
  }
  // Without an asset manager the proxy is still returned, but no name lookup will find it.
  if (TAssetManager* manager = GetAssetManager()) {
    manager->RegisterAsset(name, false, proxy);
    manager->RegisterAsset(StripOptions(name), false, proxy);
  }
  proxy->mName = name;
  // The proxy is marked loaded at creation, since it has no pixels of its own to load.
  proxy->SetLoadState(kLoaded);
  return proxy;
}

std::shared_ptr<TTexture> TProxyTexture::Resolve(const TString& name) {
  TAssetManager* manager = GetAssetManager();
  return manager ? FromAsset(manager->FindAsset(name)) : nullptr;
}

std::shared_ptr<TTexture> TProxyTexture::SourceOf(const std::shared_ptr<TTexture>& texture) {
  // The type check comes before the static_cast, so any non-proxy texture gives null.
  if (!texture || !texture->IsA(TypeIdentity())) return nullptr;
  return static_cast<const TProxyTexture*>(texture.get())->mSource;
}

TTexture* TProxyTexture::PeekSourceOf(const TTexture* texture) {
  if (!texture || !texture->IsA(TypeIdentity())) return nullptr;
  return static_cast<const TProxyTexture*>(texture)->mSource.get();
}

// A rotated rectangle is stored turned, so its height is the upright width. Example: a rect 40
// wide and 100 high, when rotated, reports 100x40.
int TProxyTexture::GetWidth() { return mRotated ? mRect.bottom - mRect.top : mRect.right - mRect.left; }

int TProxyTexture::GetHeight() { return mRotated ? mRect.right - mRect.left : mRect.bottom - mRect.top; }

void TProxyTexture::DrawWithParams(const TDrawParams& params) {
  TDrawParams p = params;
  if (p.flags & kUseSource) {
    // The caller's part is in upright image coordinates. The page holds the
    // image turned counter-clockwise: upright (x, y) lies at (y, w - 1 - x)
    // of the rectangle, w the upright width. Exchanging the part's x and y
    // alone would mirror it, drawing the wrong columns of the image.
    const TRect part = p.source;
    if (mRotated) {
      const int w = GetWidth();
      // Example: w = 40 and an upright part of x 0..10, y 0..5 become the rectangle part x 0..5, y
      // 30..40.
      p.source = TRect(part.top, w - part.right, part.bottom, w - part.left);
    }
    // The part is then shifted from rectangle coordinates to page coordinates.
    p.source.left += mRect.left;
    p.source.right += mRect.left;
    p.source.top += mRect.top;
    p.source.bottom += mRect.top;
  } else {
    // With no part asked for, the whole rectangle is drawn.
    p.source = mRect;
  }
  p.flags |= kUseSource;
  // The rotation flag tells the source that the part is stored turned, so the image is drawn
  // upright.
  if (mRotated) p.flags |= kSourceRotated;
  mSource->DrawWithParams(p);
}

void TProxyTexture::BuildQuad(const TDrawParams& params, float* corners, float* uv) {
  // An unrotated proxy builds the quad exactly as a plain texture would.
  if (!mRotated) {
    TTexture::BuildQuad(params, corners, uv);
    return;
  }
  TDrawParams p = params;
  p.flags |= kSourceRotated;
  TTexture::BuildQuad(p, corners, uv);
}

bool TProxyTexture::GetTexCoordTransform(float& offsetU, float& offsetV, float& scaleU, float& scaleV,
                                         bool& rotated) {
  offsetU = mTexCoordOffsetU;
  offsetV = mTexCoordOffsetV;
  scaleU = mTexCoordScaleU;
  scaleV = mTexCoordScaleV;
  rotated = mRotated;
  // A proxy always reports a transform, even the identity one from a source without a surface
  // size.
  return true;
}

}  // namespace VK50
