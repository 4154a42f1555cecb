/*
 * Holds the pixel storage, surface descriptions and shared reference counting behind the device's
 * surfaces and textures. Each counted object keeps an external count for the caller and a total
 * count that also includes the device's bindings, and deletes itself when the total reaches zero.
 * A texture's level-0 surface has no counts of its own: it forwards them to its texture, so both
 * die together. Locks on either go to the owning device, and a default-pool texture reports itself
 * to the device when created, when its external count reaches zero and when that count comes back.
 */
#include "platform/d3d9/Resources.h"

#include "platform/d3d9/Device.h"

namespace d3d9 {

Image::Image(int w, int h, int p, D3DPOOL poolIn, DWORD usageIn)
    : pixels(static_cast<std::size_t>(p) * static_cast<std::size_t>(h), 0u),
      width(w),
      height(h),
      pitch(p),
      pool(poolIn),
      usage(usageIn) {}

swr::Texture Image::AsTexture() {
  // A render target is always reported translucent, because rasterizer writes into it never reset
  // a cached opacity.
  if (IsRenderTarget()) {
    opacity = Opacity::Translucent;
  } else if (opacity == Opacity::Unknown) {
    // One pass over the alpha bytes when the pixels change; stops at the
    // first translucent texel, which most sprites show early.
    opacity = Opacity::Opaque;
    for (int y = 0; y < height && opacity == Opacity::Opaque; ++y) {
      const std::uint32_t* row = Row(y);
      // ANDing a row's texels into 0xff000000 keeps that value only if every texel's alpha byte is
      // 0xff; one texel such as 0x80ffffff clears the top bit and marks the image translucent.
      std::uint32_t all = 0xff000000u;
      for (int x = 0; x < width; ++x) all &= row[x];
      if (all != 0xff000000u) opacity = Opacity::Translucent;
    }
  }
  return {pixels.data(), width, height, pitch, opacity == Opacity::Opaque};
}

D3DSURFACE_DESC Image::Desc() const {
  D3DSURFACE_DESC d{};
  d.Format = D3DFMT_A8R8G8B8;
  d.Type = D3DRTYPE_SURFACE;
  d.Usage = usage;
  d.Pool = pool;
  d.MultiSampleType = D3DMULTISAMPLE_NONE;
  d.MultiSampleQuality = 0;
  d.Width = static_cast<UINT>(width);
  d.Height = static_cast<UINT>(height);
  return d;
}

RefCounted::RefCounted(Device* device) : mDevice(device) {
  if (mDevice) mDevice->AddInternalRef();
}

RefCounted::~RefCounted() {
  if (mDevice) mDevice->ReleaseInternalRef();
}

DWORD RefCounted::AddExternal() {
  mTotal.fetch_add(1, std::memory_order_relaxed);
  // The total counts external and internal references together, so it rises with each external
  // one; the return value is the new external count.
  const int before = mExternal.fetch_add(1, std::memory_order_relaxed);
  if (before == 0) OnExternalRevived();
  return static_cast<DWORD>(before + 1);
}

DWORD RefCounted::ReleaseExternal() {
  // OnExternalGone runs before DropTotal, which may delete this object. The returned count is
  // clamped to zero if more releases than references arrive.
  const int left = mExternal.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) OnExternalGone();
  DropTotal();
  return static_cast<DWORD>(left < 0 ? 0 : left);
}

void RefCounted::AddInternal() { mTotal.fetch_add(1, std::memory_order_relaxed); }

void RefCounted::ReleaseInternal() { DropTotal(); }

void RefCounted::DropTotal() {
  // acq_rel: every use of the object by any thread happens before the delete.
  if (mTotal.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

// mOwnImage is declared before mImage, so it is already constructed when mImage takes its address.
Surface::Surface(Device* device, int id, Image image, bool isBackBuffer)
    : RefCounted(device), mOwnImage(std::move(image)), mImage(&*mOwnImage), mId(id), mIsBackBuffer(isBackBuffer) {}

// A null device means the level surface takes no device reference; its own counts stay unused
// because AddRef and Release forward to the container.
Surface::Surface(Texture* container, Image* image) : RefCounted(nullptr), mContainer(container), mImage(image) {}

Device* Surface::Owner() const { return mContainer ? mContainer->Owner() : mDevice; }

DWORD Surface::AddRef() { return mContainer ? mContainer->AddExternal() : AddExternal(); }

DWORD Surface::Release() { return mContainer ? mContainer->ReleaseExternal() : ReleaseExternal(); }

void Surface::AddBinding() {
  if (mContainer)
    mContainer->AddInternal();
  else
    AddInternal();
}

void Surface::ReleaseBinding() {
  if (mContainer)
    mContainer->ReleaseInternal();
  else
    ReleaseInternal();
}

int Surface::ExternalRefs() const { return mContainer ? mContainer->External() : External(); }

std::string Surface::TraceName() const {
  if (mContainer) return "texture#" + std::to_string(mContainer->Id());
  if (mIsBackBuffer) return "backbuffer";
  return "surface#" + std::to_string(mId);
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* pDesc) {
  if (!pDesc) return D3DERR_INVALIDCALL;
  *pDesc = mImage->Desc();
  return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) {
  return Owner()->LockImage(*mImage, pLockedRect, pRect, Flags);
}

HRESULT Surface::UnlockRect() { return Owner()->UnlockImage(*mImage); }

Texture::Texture(Device* device, int id, Image image)
    : RefCounted(device), mId(id), mImage(std::move(image)), mLevel0(this, &mImage) {
  if (mImage.pool == D3DPOOL_DEFAULT) mDevice->DefaultResourceCreated();
}

Texture::~Texture() = default;

void Texture::OnExternalGone() {
  if (mImage.pool == D3DPOOL_DEFAULT) mDevice->DefaultResourceGone();
}

void Texture::OnExternalRevived() {
  if (mImage.pool == D3DPOOL_DEFAULT) mDevice->DefaultResourceCreated();
}

HRESULT Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) {
  if (Level != 0) return D3DERR_INVALIDCALL;
  return mLevel0.GetDesc(pDesc);
}

HRESULT Texture::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) {
  if (Level != 0 || !ppSurfaceLevel) return D3DERR_INVALIDCALL;
  // The handed-out surface's Release forwards to this texture, so the reference is taken on the
  // texture.
  AddExternal();
  *ppSurfaceLevel = &mLevel0;
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) {
  if (Level != 0) return D3DERR_INVALIDCALL;
  return mDevice->LockImage(mImage, pLockedRect, pRect, Flags);
}

HRESULT Texture::UnlockRect(UINT Level) {
  if (Level != 0) return D3DERR_INVALIDCALL;
  return mDevice->UnlockImage(mImage);
}

}  // namespace d3d9
