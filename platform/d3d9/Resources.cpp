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

RefCounted::RefCounted(Device* device) : device_(device) {
  if (device_) device_->AddInternalRef();
}

RefCounted::~RefCounted() {
  if (device_) device_->ReleaseInternalRef();
}

DWORD RefCounted::AddExternal() {
  total_.fetch_add(1, std::memory_order_relaxed);
  const int before = external_.fetch_add(1, std::memory_order_relaxed);
  if (before == 0) OnExternalRevived();
  return static_cast<DWORD>(before + 1);
}

DWORD RefCounted::ReleaseExternal() {
  const int left = external_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) OnExternalGone();
  DropTotal();
  return static_cast<DWORD>(left < 0 ? 0 : left);
}

void RefCounted::AddInternal() { total_.fetch_add(1, std::memory_order_relaxed); }

void RefCounted::ReleaseInternal() { DropTotal(); }

void RefCounted::DropTotal() {
  // acq_rel: every use of the object by any thread happens before the delete.
  if (total_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

Surface::Surface(Device* device, int id, Image image, bool isBackBuffer)
    : RefCounted(device), ownImage_(std::move(image)), image_(&*ownImage_), id_(id), isBackBuffer_(isBackBuffer) {}

Surface::Surface(Texture* container, Image* image) : RefCounted(nullptr), container_(container), image_(image) {}

Device* Surface::Owner() const { return container_ ? container_->Owner() : device_; }

DWORD Surface::AddRef() { return container_ ? container_->AddExternal() : AddExternal(); }

DWORD Surface::Release() { return container_ ? container_->ReleaseExternal() : ReleaseExternal(); }

void Surface::AddBinding() {
  if (container_)
    container_->AddInternal();
  else
    AddInternal();
}

void Surface::ReleaseBinding() {
  if (container_)
    container_->ReleaseInternal();
  else
    ReleaseInternal();
}

int Surface::ExternalRefs() const { return container_ ? container_->External() : External(); }

std::string Surface::TraceName() const {
  if (container_) return "texture#" + std::to_string(container_->Id());
  if (isBackBuffer_) return "backbuffer";
  return "surface#" + std::to_string(id_);
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* pDesc) {
  if (!pDesc) return D3DERR_INVALIDCALL;
  *pDesc = image_->Desc();
  return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) {
  return Owner()->LockImage(*image_, pLockedRect, pRect, Flags);
}

HRESULT Surface::UnlockRect() { return Owner()->UnlockImage(*image_); }

Texture::Texture(Device* device, int id, Image image)
    : RefCounted(device), id_(id), image_(std::move(image)), level0_(this, &image_) {
  if (image_.pool == D3DPOOL_DEFAULT) device_->DefaultResourceCreated();
}

Texture::~Texture() = default;

void Texture::OnExternalGone() {
  if (image_.pool == D3DPOOL_DEFAULT) device_->DefaultResourceGone();
}

void Texture::OnExternalRevived() {
  if (image_.pool == D3DPOOL_DEFAULT) device_->DefaultResourceCreated();
}

HRESULT Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) {
  if (Level != 0) return D3DERR_INVALIDCALL;
  return level0_.GetDesc(pDesc);
}

HRESULT Texture::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) {
  if (Level != 0 || !ppSurfaceLevel) return D3DERR_INVALIDCALL;
  AddExternal();
  *ppSurfaceLevel = &level0_;
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) {
  if (Level != 0) return D3DERR_INVALIDCALL;
  return device_->LockImage(image_, pLockedRect, pRect, Flags);
}

HRESULT Texture::UnlockRect(UINT Level) {
  if (Level != 0) return D3DERR_INVALIDCALL;
  return device_->UnlockImage(image_);
}

}  // namespace d3d9
