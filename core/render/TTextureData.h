// Texture data: the pixels and the device texture of a surface texture.
// TTextureData is the platform-neutral interface and its bookkeeping (names,
// logical and surface sizes, kept pixels, texture-coordinate transform,
// flags, state bits, image scale); TDx9TextureData keeps one Direct3D 9
// texture (A8R8G8B8, one level).
//
// Pixels are 32 bits, bytes B, G, R, A in memory (0xAARRGGBB little-endian
// words), rows top to bottom; pitches handed out count pixels.
//
// Flags: 0x01 sub-surface, 0x02 render target, 0x04 alpha, 0x08 alpha from
// the file, 0x10 mipmap, 0x20 slow, 0x40 dynamic, 0x80 keep pixels.
// State bits: 0x01 made empty, 0x02 locked, 0x04 norotate.
//
// Rules: every operation runs under the renderer's recursive lock (taken by
// the callers: texture lock, copy, save; the renderer; the loader thread
// while it creates and uploads). Every device failure ends the operation
// with false (or nothing copied) and leaves no lock or temporary surface
// behind. Render-target and dynamic textures live in the default pool and
// must be released before a device reset (Release) and made again after it
// (Restore).
#pragma once

#include <cstdint>

#include "core/foundation/TRect.h"
#include "core/foundation/TString.h"
#include "platform/d3d9.h"

namespace VK50 {

class TTextureData {
 public:
  enum : std::uint8_t {
    kSubSurface = 0x01,
    kRenderTarget = 0x02,
    kAlpha = 0x04,
    kAlphaFromFile = 0x08,
    kMipmap = 0x10,
    kSlow = 0x20,
    kDynamic = 0x40,
    kKeepPixels = 0x80,
  };
  enum : std::uint8_t {
    kStateMadeEmpty = 0x01,
    kStateLocked = 0x02,
    kStateNoRotate = 0x04,
  };

  TTextureData() = default;
  virtual ~TTextureData();
  TTextureData(const TTextureData&) = delete;
  TTextureData& operator=(const TTextureData&) = delete;

  virtual void Release() = 0;
  virtual bool Restore() = 0;
  virtual bool CopyRect(int x, int y, int w, int h, const std::uint32_t* pixels) = 0;
  virtual bool Upload(int w, int h, const std::uint32_t* pixels) = 0;
  virtual bool Create(int w, int h, bool clear) = 0;
  // rect null: the whole texture.
  virtual void CopyTo(int x, int y, const TRect* rect, TTextureData* destination) = 0;
  virtual bool Clear() = 0;
  // Mode 1 read, 2 write, anything else read and write.
  virtual bool Lock(std::uint32_t*& pixels, int& pitch, int mode) = 0;
  virtual void Unlock() = 0;
  virtual void Hook() {}
  virtual bool LoadPvr(const TString& colorName, const TString& alphaName);

  // Kept pixels: the data takes ownership of a buffer made with new[].
  void SetKeptPixels(std::uint32_t* pixels);
  std::uint32_t* GetKeptPixels() const { return mKeptPixels; }

  const TString& GetFileName() const { return mFileName; }
  void SetFileName(const TString& name) { mFileName = name; }
  const TString& GetMaskName() const { return mMaskName; }
  void SetMaskName(const TString& name) { mMaskName = name; }
  int GetWidth() const { return mWidth; }
  int GetHeight() const { return mHeight; }
  void SetSize(int w, int h) {
    mWidth = w;
    mHeight = h;
  }
  int GetSurfaceWidth() const { return mSurfaceWidth; }
  int GetSurfaceHeight() const { return mSurfaceHeight; }
  std::uint8_t GetFlags() const { return mFlags; }
  bool HasFlag(std::uint8_t flag) const { return (mFlags & flag) != 0; }
  void SetFlag(std::uint8_t flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }
  bool HasState(std::uint8_t bit) const { return (mState & bit) != 0; }
  void SetState(std::uint8_t bit, bool on) { mState = on ? (mState | bit) : (mState & ~bit); }
  float GetScale() const { return mScale; }
  void SetScale(float scale) { mScale = scale; }
  void GetTexCoordTransform(float& ou, float& ov, float& su, float& sv) const {
    ou = mTexCoordOffsetU;
    ov = mTexCoordOffsetV;
    su = mTexCoordScaleU;
    sv = mTexCoordScaleV;
  }
  void SetTexCoordTransform(float ou, float ov, float su, float sv) {
    mTexCoordOffsetU = ou;
    mTexCoordOffsetV = ov;
    mTexCoordScaleU = su;
    mTexCoordScaleV = sv;
  }

 protected:
  TString mFileName;
  TString mMaskName;
  std::int32_t mWidth = 0, mHeight = 0;
  std::int32_t mSurfaceWidth = 0, mSurfaceHeight = 0;
  std::uint32_t* mKeptPixels = nullptr;
  float mTexCoordOffsetU = 0, mTexCoordOffsetV = 0;
  float mTexCoordScaleU = 1, mTexCoordScaleV = 1;
  std::uint8_t mFlags = 0;
  std::uint8_t mState = 0;
  std::uint8_t mLockMode = 1;
  float mScale = 1.0f;
};

class TDx9TextureData final : public TTextureData {
 public:
  TDx9TextureData() = default;
  ~TDx9TextureData() override;

  void Release() override;
  bool Restore() override;
  bool CopyRect(int x, int y, int w, int h, const std::uint32_t* pixels) override;
  bool Upload(int w, int h, const std::uint32_t* pixels) override;
  bool Create(int w, int h, bool clear) override;
  void CopyTo(int x, int y, const TRect* rect, TTextureData* destination) override;
  bool Clear() override;
  bool Lock(std::uint32_t*& pixels, int& pitch, int mode) override;
  void Unlock() override;
  bool LoadPvr(const TString&, const TString&) override { return false; }

  IDirect3DTexture9* GetDeviceTexture() const { return mTexture; }
  bool IsCreated() const { return mCreated; }

 private:
  void ReleaseTexture();

  IDirect3DTexture9* mTexture = nullptr;
  IDirect3DSurface9* mLockSurface = nullptr;
  bool mCreated = false;
};

}  // namespace VK50
