/*
 * Supplies the drawing path and lookups shared by every texture kind. Draw turns position, scale
 * and angle into a TDrawParams and passes it to the kind's DrawWithParams. BuildQuadOfSize turns
 * those params into four screen corners and texture coordinates. Lookups go through the asset
 * manager by name and otherwise create a surface texture, and the registered file extensions use
 * that same path. The flip-in-place flag is process-wide and atomic, and it is read for every quad
 * built with mirroring.
 */
#include "core/render/TTexture.h"

#include <atomic>
#include <cmath>
#include <utility>

#include "core/foundation/Settings.h"
#include "core/render/AssetKinds.h"
#include "core/render/TAssetManager.h"
#include "core/render/TRenderer.h"
#include "core/render/TSurfaceTexture.h"

namespace VK50 {

namespace {
std::atomic<bool> sFlipInPlace{false};
}  // namespace

void TTexture::SetFlipInPlace(bool on) { sFlipInPlace = on; }
bool TTexture::GetFlipInPlace() { return sFlipInPlace; }

void TTexture::Draw(float x, float y, float alpha, float scale, float angle, std::uint32_t flags) {
  if (!TRenderer::GetInstance()->IsIn2d()) return;
  TDrawParams params;
  params.alpha = alpha;
  params.flags = flags;
  if (scale != 1.0f) params.transform.Scale(scale);
  params.transform[6] = x;
  params.transform[7] = y;
  // The setting is read on every call (it may change at any time); the key
  // is made once.
  static const TString kFixDrawSprite("fixdrawsprite");
  // Forces blend mode 0 for this draw while the setting is on; otherwise -1 keeps the effect's
  // mode.
  if (GetSettingBool(kFixDrawSprite)) params.blendMode = 0;
  params.transform.Rotate(angle);
  DrawWithParams(params);
}

void TTexture::BuildQuad(const TDrawParams& p, float* c, float* uv) {
  const int width = GetWidth();
  BuildQuadOfSize(p, c, uv, width, GetHeight());
}

void TTexture::BuildQuadOfSize(const TDrawParams& p, float* c, float* uv, int textureWidth, int textureHeight) {
  // The whole texture about its centre, unmirrored: most draws. The same
  // arithmetic as below, without its branches.
  if ((p.flags & (kUseSource | kUseAnchor | kSourceRotated | kMirrorX | kMirrorY)) == 0 && textureWidth > 0 &&
      textureHeight > 0) {
    const float w = static_cast<float>(textureWidth), h = static_cast<float>(textureHeight);
    const float x0 = -w / 2, y0 = -h / 2, x1 = x0 + w, y1 = y0 + h;
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    float cx[4], cy[4];
    for (int i = 0; i < 4; ++i) {
      cx[i] = p.transform[0] * xs[i] + p.transform[3] * ys[i] + p.transform[6];
      cy[i] = p.transform[1] * xs[i] + p.transform[4] * ys[i] + p.transform[7];
    }
    for (int i = 0; i < 4; ++i) {
      c[2 * i] = cx[i];
      c[2 * i + 1] = cy[i];
    }
    if (uv) {
      // 0 / size and size / size.
      uv[0] = uv[1] = 0.0f;
      uv[2] = uv[3] = 1.0f;
    }
    return;
  }
  TRect source;
  float w, h;
  if (p.flags & kUseSource) {
    source = p.source;
    w = static_cast<float>(source.right - source.left);
    h = static_cast<float>(source.bottom - source.top);
    // A rotated source holds the image turned, so the drawn width is the source's height.
    if (p.flags & kSourceRotated) std::swap(w, h);
  } else {
    source = TRect(0, 0, textureWidth, textureHeight);
    w = static_cast<float>(source.right);
    h = static_cast<float>(source.bottom);
  }
  // The anchor is the quad-space point put at the transform's origin; without it, the quad's
  // centre is.
  const float ox = (p.flags & kUseAnchor) ? -p.anchorX : -w / 2;
  const float oy = (p.flags & kUseAnchor) ? -p.anchorY : -h / 2;
  if (p.flags & kSourceRotated) {
    // These are the unrotated corners shifted by one place, so each texture corner lands a quarter
    // turn further along.
    const float corners[8] = {ox + w, oy, ox + w, oy + h, ox, oy + h, ox, oy};
    std::copy(corners, corners + 8, c);
  } else {
    const float corners[8] = {ox, oy, ox + w, oy, ox + w, oy + h, ox, oy + h};
    std::copy(corners, corners + 8, c);
  }
  // In place, corners are swapped so the quad keeps its position and only the image flips.
  // Otherwise coordinates are negated, mirroring about the origin: x corners -10 and 30 become 10
  // and -30.
  if ((p.flags & kMirrorInPlace) || sFlipInPlace) {
    if (p.flags & kMirrorY) {
      std::swap(c[1], c[5]);
      std::swap(c[3], c[7]);
    }
    if (p.flags & kMirrorX) {
      std::swap(c[0], c[4]);
      std::swap(c[2], c[6]);
    }
  } else {
    for (int i = 0; i < 4; ++i) {
      if (p.flags & kMirrorY) c[2 * i + 1] = -c[2 * i + 1];
      if (p.flags & kMirrorX) c[2 * i] = -c[2 * i];
    }
  }
  for (int i = 0; i < 4; ++i) {
    const float x = c[2 * i], y = c[2 * i + 1];
    c[2 * i] = p.transform[0] * x + p.transform[3] * y + p.transform[6];
    c[2 * i + 1] = p.transform[1] * x + p.transform[4] * y + p.transform[7];
  }
  if (!uv) return;
  const float width = static_cast<float>(static_cast<std::uint32_t>(textureWidth));
  const float height = static_cast<float>(static_cast<std::uint32_t>(textureHeight));
  // Example: source (32,0)-(96,64) on a 128x64 texture gives u from 0.25 to 0.75 and v from 0 to
  // 1.
  uv[0] = static_cast<float>(source.left) / width;
  uv[1] = static_cast<float>(source.top) / height;
  uv[2] = static_cast<float>(source.right) / width;
  uv[3] = static_cast<float>(source.bottom) / height;
}

std::shared_ptr<TTexture> TTexture::FindTexture(const TString& name) {
  TAssetManager* manager = GetAssetManager();
  // Null when no asset manager exists yet, or when the named asset is not a texture.
  return manager ? FromAsset(manager->FindAsset(name)) : nullptr;
}

std::shared_ptr<TTexture> TTexture::GetTexture(const TString& name) {
  if (std::shared_ptr<TTexture> found = FindTexture(name)) return found;
  // A new texture is not waited for, and the answer is empty when no image file exists for the
  // name.
  return TSurfaceTexture::Create(name, false);
}

std::shared_ptr<TTexture> TTexture::FromAsset(const std::shared_ptr<TAsset>& asset) {
  return AssetCast<TTexture>(asset);
}

std::shared_ptr<TTexture> TTexture::CreateTexture(int width, int height, bool alpha, int kind) {
  TRenderer::GetInstance();
  // Always registered, under its address key.
  return TSurfaceTexture::CreateEmpty(width, height, alpha, kind, true);
}

std::shared_ptr<TTexture> TTexture::GetMaskedTexture(const TString& image, const TString& mask) {
  // Not loaded now: a failed load shows later in the load state, not as null here.
  return TSurfaceTexture::CreateMasked(image, mask, false);
}

void RegisterTextureKind() {
  // Each extension maps to GetTexture, so asset lookups by file name and direct GetTexture calls
  // share one path.
  for (const char* extension : {"jpg", "png", "jp2", "pvr"})
    SetAssetKind(extension, [](const TString& name) -> std::shared_ptr<TAsset> { return TTexture::GetTexture(name); });
}

}  // namespace VK50
