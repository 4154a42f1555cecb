/*
 * Manages a texture's pixels on the Direct3D 9 device: creation, CPU locking, uploads, rectangle
 * copies, clearing, and rebuilding after default-pool textures are released. Lock and Unlock must
 * be paired. For a render target, Lock reads the texture back into a system-memory surface, and
 * Unlock writes it back unless the lock was mode 1. Create resets both the logical and the surface
 * size, so callers needing another logical size call SetSize afterwards, as Restore does.
 */
#include "core/render/TTextureData.h"

#include <cstring>

#include "core/foundation/Log.h"
#include "core/render/TRenderView.h"

namespace VK50 {

// The kept pixel buffer is owned and freed with delete[].
TTextureData::~TTextureData() { delete[] mKeptPixels; }

// Always fails on this platform, after a log line.
bool TTextureData::LoadPvr(const TString& colorName, const TString& alphaName) {
  Log(TString::Printf("PVR textures can not be loaded on devices other than iPhone. Color = %s\tAlpha = %s",
                      colorName.Data(), alphaName.Data()));
  return false;
}

// Takes ownership of the array and frees the previous one; passing the current pointer does
// nothing, so a kept buffer is never freed while still held.
void TTextureData::SetKeptPixels(std::uint32_t* pixels) {
  if (pixels == mKeptPixels) return;
  delete[] mKeptPixels;
  mKeptPixels = pixels;
}

// Frees a lock surface that a Lock left without a matching Unlock.
TDx9TextureData::~TDx9TextureData() {
  if (mLockSurface) mLockSurface->Release();
  ReleaseTexture();
}

void TDx9TextureData::ReleaseTexture() {
  if (mTexture) mTexture->Release();
  mTexture = nullptr;
  mCreated = false;
}

void TDx9TextureData::Release() {
  // Only render-target and dynamic textures live in the default pool; managed textures are kept by
  // Direct3D and are not released here.
  if (HasFlag(kRenderTarget) || HasFlag(kDynamic)) ReleaseTexture();
}

bool TDx9TextureData::Restore() {
  // Textures that neither keep pixels nor are device-only without a file name need no work. Kept
  // pixels are uploaded again. Otherwise the texture is recreated empty at its surface size, and
  // its logical size, overwritten by Create, is put back.
  const bool deviceOnly = (HasFlag(kRenderTarget) || HasFlag(kDynamic)) && !mFileName.HasText();
  if (!HasFlag(kKeepPixels) && !deviceOnly) return true;
  if (HasFlag(kKeepPixels) && mKeptPixels) {
    // The kept buffer has the pixel size of the surface: recreate and upload
    // at that size, then give the texture its logical size back (a scaled
    // "~x05" or "~x2" image differs from its pixels).
    const int width = mWidth, height = mHeight;
    if (!Create(mSurfaceWidth, mSurfaceHeight, false)) return false;
    SetSize(width, height);
    return Upload(mSurfaceWidth, mSurfaceHeight, mKeptPixels);
  }
  const int width = mWidth, height = mHeight;
  const int surfaceWidth = mSurfaceWidth, surfaceHeight = mSurfaceHeight;
  if (!Create(surfaceWidth, surfaceHeight, false)) return false;
  SetSize(width, height);
  return true;
}

bool TDx9TextureData::Create(int w, int h, bool clear) {
  ReleaseTexture();
  // Sizes are stored before the checks, so a failed Create still records them. The texture has one
  // level in A8R8G8B8.
  mWidth = mSurfaceWidth = w;
  mHeight = mSurfaceHeight = h;
  IDirect3DDevice9* device = GetDx9Device();
  if (!device || w <= 0 || h <= 0) return false;
  const bool deviceOnly = HasFlag(kRenderTarget) || HasFlag(kDynamic);
  const DWORD usage = HasFlag(kRenderTarget) ? D3DUSAGE_RENDERTARGET : HasFlag(kDynamic) ? D3DUSAGE_DYNAMIC : 0u;
  if (FAILED(device->CreateTexture(static_cast<UINT>(w), static_cast<UINT>(h), 1, usage, D3DFMT_A8R8G8B8,
                                   deviceOnly ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &mTexture, nullptr))) {
    mTexture = nullptr;
    return false;
  }
  mCreated = true;
  if (clear) Clear();
  return true;
}

bool TDx9TextureData::Lock(std::uint32_t*& pixels, int& pitch, int mode) {
  if (!mCreated) return false;
  // The pitch is returned in pixels. Mode 1 is read-only and mode 2 writes without reading. A
  // render target cannot be locked directly, so it goes through a system-memory copy.
  mLockMode = static_cast<std::uint8_t>(mode & 7);
  D3DLOCKED_RECT locked{};
  if (HasFlag(kRenderTarget)) {
    IDirect3DDevice9* device = GetDx9Device();
    if (!device) return false;
    IDirect3DSurface9* level = nullptr;
    if (FAILED(device->CreateOffscreenPlainSurface(static_cast<UINT>(mSurfaceWidth), static_cast<UINT>(mSurfaceHeight),
                                                   D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &mLockSurface, nullptr))) {
      mLockSurface = nullptr;
      return false;
    }
    bool ok = true;
    // Mode 2 skips the read-back, since the caller will overwrite the contents.
    if (mode != 2) {
      ok = SUCCEEDED(mTexture->GetSurfaceLevel(0, &level)) &&
           SUCCEEDED(device->GetRenderTargetData(level, mLockSurface));
      if (level) level->Release();
    }
    if (ok) ok = SUCCEEDED(mLockSurface->LockRect(&locked, nullptr, mode == 1 ? D3DLOCK_READONLY : 0));
    if (!ok) {
      mLockSurface->Release();
      mLockSurface = nullptr;
      return false;
    }
  } else {
    // Discard is used only for dynamic textures written in mode 2.
    const DWORD flags = mode == 1 ? D3DLOCK_READONLY : (mode == 2 && HasFlag(kDynamic)) ? D3DLOCK_DISCARD : 0u;
    if (FAILED(mTexture->LockRect(0, &locked, nullptr, flags))) return false;
  }
  pixels = static_cast<std::uint32_t*>(locked.pBits);
  pitch = locked.Pitch / 4;
  return true;
}

void TDx9TextureData::Unlock() {
  // No lock surface means Lock locked the texture itself.
  if (!mLockSurface) {
    if (mTexture) mTexture->UnlockRect(0);
    return;
  }
  mLockSurface->UnlockRect();
  // Writes the system-memory copy back to the render target unless the lock was read-only.
  if (mLockMode != 1) {
    IDirect3DSurface9* level = nullptr;
    IDirect3DDevice9* device = GetDx9Device();
    if (device && SUCCEEDED(mTexture->GetSurfaceLevel(0, &level))) {
      device->UpdateSurface(mLockSurface, nullptr, level, nullptr);
      level->Release();
    }
  }
  mLockSurface->Release();
  mLockSurface = nullptr;
}

bool TDx9TextureData::Upload(int w, int h, const std::uint32_t* pixels) {
  // Source rows are packed tightly, w pixels each; the size may not exceed the surface, and the
  // lock uses mode 2.
  if (!mCreated || !pixels || w <= 0 || h <= 0 || w > mSurfaceWidth || h > mSurfaceHeight) return false;
  std::uint32_t* target = nullptr;
  int pitch = 0;
  if (!Lock(target, pitch, 2)) return false;
  for (int y = 0; y < h; ++y)
    std::memcpy(target + static_cast<std::ptrdiff_t>(y) * pitch, pixels + static_cast<std::ptrdiff_t>(y) * w,
                static_cast<std::size_t>(w) * 4);
  Unlock();
  return true;
}

bool TDx9TextureData::CopyRect(int x, int y, int w, int h, const std::uint32_t* pixels) {
  // Bounds are checked against the logical size, and only the given area is locked.
  if (!mCreated || !pixels || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > mWidth || y + h > mHeight) return false;
  const RECT area{x, y, x + w, y + h};
  D3DLOCKED_RECT locked{};
  if (FAILED(mTexture->LockRect(0, &locked, &area, 0))) return false;
  for (int row = 0; row < h; ++row)
    std::memcpy(static_cast<char*>(locked.pBits) + static_cast<std::ptrdiff_t>(row) * locked.Pitch,
                pixels + static_cast<std::ptrdiff_t>(row) * w, static_cast<std::size_t>(w) * 4);
  mTexture->UnlockRect(0);
  return true;
}

void TDx9TextureData::CopyTo(int x, int y, const TRect* rect, TTextureData* destination) {
  // Both textures must be Direct3D 9 and created; a null rect means the whole source. Bad bounds
  // return without copying.
  auto* target = dynamic_cast<TDx9TextureData*>(destination);
  if (!mCreated || !target || !target->mCreated) return;
  const TRect r = rect ? *rect : TRect(0, 0, mWidth, mHeight);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || r.right > mWidth || r.bottom > mHeight) return;
  if (x < 0 || y < 0 || x + w > target->mWidth || y + h > target->mHeight) return;
  const RECT source{r.left, r.top, r.right, r.bottom};
  const RECT block{x, y, x + w, y + h};
  D3DLOCKED_RECT from{}, to{};
  if (FAILED(mTexture->LockRect(0, &from, &source, D3DLOCK_READONLY))) return;
  if (FAILED(target->mTexture->LockRect(0, &to, &block, 0))) {
    mTexture->UnlockRect(0);
    return;
  }
  for (int row = 0; row < h; ++row)
    std::memcpy(static_cast<char*>(to.pBits) + static_cast<std::ptrdiff_t>(row) * to.Pitch,
                static_cast<const char*>(from.pBits) + static_cast<std::ptrdiff_t>(row) * from.Pitch,
                static_cast<std::size_t>(w) * 4);
  target->mTexture->UnlockRect(0);
  mTexture->UnlockRect(0);
}

bool TDx9TextureData::Clear() {
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  if (!Lock(pixels, pitch, 2)) return false;
  // Zeroes the whole surface, including any pixels beyond the logical size.
  for (int y = 0; y < mSurfaceHeight; ++y)
    std::memset(pixels + static_cast<std::ptrdiff_t>(y) * pitch, 0, static_cast<std::size_t>(mSurfaceWidth) * 4);
  Unlock();
  return true;
}

}  // namespace VK50
