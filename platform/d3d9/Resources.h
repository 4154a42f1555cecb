// Textures and surfaces of the software device, and the pixel storage they
// share with the rasterizer.
//
// Reference counts: the external count is what the caller holds (AddRef,
// Release, GetSurfaceLevel, GetRenderTarget); the device adds internal
// references while a resource is bound as texture or render target. An
// object is destroyed when both reach zero, so a texture released by the
// caller while still bound stays valid for the device until it is unbound.
// Only external references count as "alive" for the Reset rule. A texture's
// level surface has no count of its own: it forwards to its texture.
//
// Locking: the lock state, and every copy into or out of the pixels, change
// under the device mutex. Between LockRect and UnlockRect the locking thread
// owns the locked pixels without the mutex; the device refuses to draw from,
// copy to or from, or lock again a locked image, so those writes never race
// with a reader, and taking the mutex in UnlockRect publishes them.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/d3d9.h"
#include "platform/swr/swr.h"

namespace d3d9 {

class Device;
class Texture;

// A8R8G8B8 pixels with their pool, usage and lock state. The pixel vector is
// sized once and never reallocated: the rasterizer borrows its memory.
struct Image {
  Image(int width, int height, int pitch, D3DPOOL pool, DWORD usage);

  std::vector<std::uint32_t> pixels;
  int width;
  int height;
  int pitch;  // pixels between rows, >= width
  D3DPOOL pool;
  DWORD usage;

  // Guarded by the device mutex.
  bool locked = false;
  // A read-only lock hands out this copy, so writes through it never reach
  // the image.
  std::vector<std::uint32_t> readOnlyCopy;
  // Whether every pixel's alpha is 255, found when a draw first asks and
  // forgotten by every write that does not come from the rasterizer (render
  // targets never keep it). Guarded by the device mutex.
  enum class Opacity : std::uint8_t { Unknown, Opaque, Translucent };
  Opacity opacity = Opacity::Unknown;
  // Changes (device-wide unique) with every write that does not come from the
  // rasterizer drawing the back buffer: locks, copies, use as a render
  // target. Guarded by the device mutex.
  std::uint64_t version = 0;

  bool IsRenderTarget() const { return (usage & D3DUSAGE_RENDERTARGET) != 0; }
  bool IsLockable() const {
    return pool == D3DPOOL_MANAGED || pool == D3DPOOL_SYSTEMMEM || (usage & D3DUSAGE_DYNAMIC) != 0;
  }
  // The pixels as a texture, with the opacity hint worked out if unknown.
  swr::Texture AsTexture();
  swr::ColorTarget AsColorTarget() { return {pixels.data(), width, height, pitch}; }
  D3DSURFACE_DESC Desc() const;
  const std::uint32_t* Row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * pitch; }
  std::uint32_t* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * pitch; }
};

// Shared reference counting of textures and standalone surfaces. Each
// counted object holds one internal reference on its device's internals.
class RefCounted {
 public:
  DWORD AddExternal();
  DWORD ReleaseExternal();
  void AddInternal();
  void ReleaseInternal();
  int External() const { return mExternal.load(std::memory_order_acquire); }

 protected:
  // A null device holds nothing (a texture's level surface).
  explicit RefCounted(Device* device);
  virtual ~RefCounted();
  // Called when the external count falls to zero, and when a reference
  // handed out by the device (GetRenderTarget) brings it back from zero.
  virtual void OnExternalGone() {}
  virtual void OnExternalRevived() {}

  Device* mDevice;

 private:
  void DropTotal();

  std::atomic<int> mExternal{1};
  std::atomic<int> mTotal{1};
};

class Surface final : public IDirect3DSurface9, public RefCounted {
 public:
  // A standalone surface (offscreen or back buffer) owns its pixels.
  Surface(Device* device, int id, Image image, bool isBackBuffer);
  // Level 0 of a texture: borrows the texture's pixels and count.
  Surface(Texture* container, Image* image);

  DWORD AddRef() override;
  DWORD Release() override;
  HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
  HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect() override;

  Image& GetImage() { return *mImage; }
  Device* Owner() const;
  Texture* Container() const { return mContainer; }
  bool IsBackBuffer() const { return mIsBackBuffer; }
  // "texture#N", "surface#N" or "backbuffer" in traces.
  std::string TraceName() const;

  // References held by the device while the surface is its render target.
  void AddBinding();
  void ReleaseBinding();
  int ExternalRefs() const;

  // Public so a texture can hold its level surface as a member; callers only
  // ever see IDirect3DSurface9, whose destructor is protected.
  ~Surface() override = default;

 private:

  Texture* mContainer = nullptr;
  std::optional<Image> mOwnImage;
  Image* mImage;
  int mId = 0;
  bool mIsBackBuffer = false;
};

class Texture final : public IDirect3DTexture9, public RefCounted {
 public:
  Texture(Device* device, int id, Image image);

  DWORD AddRef() override { return AddExternal(); }
  DWORD Release() override { return ReleaseExternal(); }
  DWORD GetLevelCount() override { return 1; }
  HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
  HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;
  HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect(UINT Level) override;

  Image& GetImage() { return mImage; }
  Surface* Level0() { return &mLevel0; }
  Device* Owner() const { return mDevice; }
  int Id() const { return mId; }

 private:
  ~Texture() override;
  void OnExternalGone() override;
  void OnExternalRevived() override;

  int mId;
  Image mImage;
  Surface mLevel0;
};

}  // namespace d3d9
