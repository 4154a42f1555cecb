// The device's resource side: creation, render-target binding, copies
// between system memory and default-pool surfaces, locks, and read-back.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/d3d9/Device.h"
#include "platform/d3d9/TestOptions.h"

namespace d3d9 {

using d3d9test::FailingCall;
using d3d9test::TraceCall;

namespace {

// Textures up to this side; the engine asks for at most 2048.
constexpr UINT kMaxTextureSide = 4096;

bool RectInside(const RECT& r, int width, int height) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= width && r.bottom <= height;
}

void CopyRows(const Image& from, int fromX, int fromY, Image& to, int toX, int toY, int width, int height) {
  for (int y = 0; y < height; ++y)
    std::memcpy(to.Row(toY + y) + toX, from.Row(fromY + y) + fromX, static_cast<std::size_t>(width) * 4);
}

}  // namespace

HRESULT Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) {
  // No device state is touched, so the loader thread creates textures without
  // waiting for the main thread's draws.
  if (!ppTexture) return D3DERR_INVALIDCALL;
  *ppTexture = nullptr;
  const bool renderTarget = (Usage & D3DUSAGE_RENDERTARGET) != 0;
  const bool dynamic = (Usage & D3DUSAGE_DYNAMIC) != 0;
  if (pSharedHandle || Width == 0 || Height == 0 || Width > kMaxTextureSide || Height > kMaxTextureSide ||
      Levels > 1 || Format != D3DFMT_A8R8G8B8 || (Usage & ~(D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC)) != 0 ||
      (renderTarget && dynamic) || (renderTarget && Pool != D3DPOOL_DEFAULT) || (dynamic && Pool == D3DPOOL_MANAGED) ||
      (Pool != D3DPOOL_DEFAULT && Pool != D3DPOOL_MANAGED && Pool != D3DPOOL_SYSTEMMEM))
    return D3DERR_INVALIDCALL;
  if (ConsumeForcedFailure(FailingCall::CreateTexture)) return D3DERR_OUTOFVIDEOMEMORY;
  const int width = static_cast<int>(Width);
  const int pitch = width + TexturePitchPadding();
  try {
    *ppTexture = new Texture(this, mNextId.fetch_add(1), Image(width, static_cast<int>(Height), pitch, Pool, Usage));
  } catch (const std::bad_alloc&) {
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                            IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) {
  if (!ppSurface) return D3DERR_INVALIDCALL;
  *ppSurface = nullptr;
  // Offscreen surfaces exist for reading render targets back, so only the
  // system-memory pool is offered.
  if (pSharedHandle || Width == 0 || Height == 0 || Width > kMaxTextureSide * 4 || Height > kMaxTextureSide * 4 ||
      Format != D3DFMT_A8R8G8B8 || Pool != D3DPOOL_SYSTEMMEM)
    return D3DERR_INVALIDCALL;
  if (ConsumeForcedFailure(FailingCall::CreateOffscreenPlainSurface)) return D3DERR_OUTOFVIDEOMEMORY;
  const int width = static_cast<int>(Width);
  const int pitch = width + TexturePitchPadding();
  try {
    *ppSurface = new Surface(this, mNextId.fetch_add(1), Image(width, static_cast<int>(Height), pitch, Pool, 0), false);
  } catch (const std::bad_alloc&) {
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  return D3D_OK;
}

HRESULT Device::SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) {
  std::lock_guard lock(mMutex);
  HRESULT hr = D3D_OK;
  Surface* surface = OurSurface(pRenderTarget);
  if (RenderTargetIndex != 0 || !surface || !surface->GetImage().IsRenderTarget() ||
      ConsumeForcedFailure(FailingCall::SetRenderTarget))
    hr = D3DERR_INVALIDCALL;
  else
    BindRenderTarget(surface);
  if (Tracing())
    Record(TraceCall::SetRenderTarget, RenderTargetIndex, 0, hr,
           "SetRenderTarget(" + std::to_string(RenderTargetIndex) + ", " +
               (surface ? surface->TraceName() : std::string(pRenderTarget ? "foreign" : "null")) + ")");
  return hr;
}

HRESULT Device::GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) {
  std::lock_guard lock(mMutex);
  if (!ppRenderTarget) return D3DERR_INVALIDCALL;
  *ppRenderTarget = nullptr;
  if (RenderTargetIndex != 0 || !mRenderTarget) return D3DERR_INVALIDCALL;
  mRenderTarget->AddRef();
  *ppRenderTarget = mRenderTarget;
  return D3D_OK;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) {
  std::lock_guard lock(mMutex);
  FlushDraws();
  HRESULT hr = D3DERR_INVALIDCALL;
  Surface* from = OurSurface(pRenderTarget);
  Surface* to = OurSurface(pDestSurface);
  if (from && to && from != to) {
    Image& source = from->GetImage();
    Image& dest = to->GetImage();
    if (source.IsRenderTarget() && dest.pool == D3DPOOL_SYSTEMMEM && source.width == dest.width &&
        source.height == dest.height && !dest.locked) {
      CopyRows(source, 0, 0, dest, 0, 0, source.width, source.height);
      dest.opacity = Image::Opacity::Unknown;
      ContentChanged(dest);
      hr = D3D_OK;
    }
  }
  if (Tracing())
    Record(TraceCall::GetRenderTargetData, 0, 0, hr,
           "GetRenderTargetData(" + (from ? from->TraceName() : std::string("?")) + ", " +
               (to ? to->TraceName() : std::string("?")) + ")");
  return hr;
}

HRESULT Device::UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                              IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) {
  std::lock_guard lock(mMutex);
  FlushDraws();
  HRESULT hr = D3DERR_INVALIDCALL;
  Surface* from = OurSurface(pSourceSurface);
  Surface* to = OurSurface(pDestinationSurface);
  if (from && to && from != to) {
    Image& source = from->GetImage();
    Image& dest = to->GetImage();
    const RECT rect = pSourceRect ? *pSourceRect : RECT{0, 0, source.width, source.height};
    const LONG toX = pDestPoint ? pDestPoint->x : 0;
    const LONG toY = pDestPoint ? pDestPoint->y : 0;
    // The sides are measured only once the rectangle is known to lie inside
    // the source: a caller's far-off corners would overflow the subtraction.
    if (source.pool == D3DPOOL_SYSTEMMEM && dest.pool == D3DPOOL_DEFAULT && !source.locked && !dest.locked &&
        RectInside(rect, source.width, source.height) && toX >= 0 && toY >= 0) {
      const int width = rect.right - rect.left;
      const int height = rect.bottom - rect.top;
      if (std::int64_t{toX} + width <= dest.width && std::int64_t{toY} + height <= dest.height) {
        CopyRows(source, rect.left, rect.top, dest, toX, toY, width, height);
        dest.opacity = Image::Opacity::Unknown;
        ContentChanged(dest);
      ContentChanged(dest);
        hr = D3D_OK;
      }
    }
  }
  if (Tracing())
    Record(TraceCall::UpdateSurface, 0, 0, hr,
           "UpdateSurface(" + (from ? from->TraceName() : std::string("?")) + ", " +
               (to ? to->TraceName() : std::string("?")) + ")");
  return hr;
}

HRESULT Device::LockImage(Image& image, D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) {
  std::lock_guard lock(mMutex);
  // Recorded draws may still read this texture; other locks (the loader's
  // new textures) leave the frame's recording alone.
  for (Texture* t : mPinned)
    if (&t->GetImage() == &image) {
      FlushDraws();
      break;
    }
  if (!out) return D3DERR_INVALIDCALL;
  const bool readOnly = (flags & D3DLOCK_READONLY) != 0;
  const bool discard = (flags & D3DLOCK_DISCARD) != 0;
  // Render targets and plain default-pool textures are not lockable: the
  // way to their pixels is GetRenderTargetData / UpdateSurface.
  if (!image.IsLockable() || image.locked || (readOnly && discard) ||
      (discard && (image.usage & D3DUSAGE_DYNAMIC) == 0))
    return D3DERR_INVALIDCALL;
  const RECT r = rect ? *rect : RECT{0, 0, image.width, image.height};
  if (!RectInside(r, image.width, image.height)) return D3DERR_INVALIDCALL;

  out->Pitch = image.pitch * 4;
  if (readOnly) {
    const int rows = r.bottom - r.top;
    image.readOnlyCopy.assign(static_cast<std::size_t>(rows) * image.pitch, 0u);
    for (int y = 0; y < rows; ++y)
      std::memcpy(image.readOnlyCopy.data() + static_cast<std::size_t>(y) * image.pitch, image.Row(r.top + y) + r.left,
                  static_cast<std::size_t>(r.right - r.left) * 4);
    out->pBits = image.readOnlyCopy.data();
  } else {
    out->pBits = image.Row(r.top) + r.left;
  }
  image.locked = true;
  if (!readOnly) {
    image.opacity = Image::Opacity::Unknown;
    ContentChanged(image);
  }
  return D3D_OK;
}

HRESULT Device::UnlockImage(Image& image) {
  std::lock_guard lock(mMutex);
  if (!image.locked) return D3DERR_INVALIDCALL;
  image.locked = false;
  image.readOnlyCopy.clear();
  image.readOnlyCopy.shrink_to_fit();
  return D3D_OK;
}

void Device::SetTraceEnabled(bool enabled) {
  std::lock_guard lock(mMutex);
  mTraceOn = enabled;
}

std::vector<d3d9test::TraceEntry> Device::TakeTrace() {
  std::lock_guard lock(mMutex);
  return std::exchange(mTrace, {});
}

void Device::SimulateDeviceLoss(int lostCalls) {
  std::lock_guard lock(mMutex);
  mLostCallsLeft = lostCalls;
  mLoss = lostCalls > 0 ? Loss::Lost : Loss::NotReset;
}

d3d9test::Pixels Device::ReadImage(Surface* surface) {
  std::lock_guard lock(mMutex);
  FlushDraws();
  d3d9test::Pixels out;
  if (!surface) return out;
  const Image& image = surface->GetImage();
  out.width = image.width;
  out.height = image.height;
  out.data.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y)
    std::copy_n(image.Row(y), image.width, out.data.begin() + static_cast<std::ptrdiff_t>(y) * image.width);
  return out;
}

d3d9test::Pixels Device::ReadBackBuffer() {
  std::lock_guard lock(mMutex);
  return ReadImage(mBackBuffer);
}

D3DPRESENT_PARAMETERS Device::PresentParameters() {
  std::lock_guard lock(mMutex);
  return mPresentParams;
}

int Device::PresentCount() {
  std::lock_guard lock(mMutex);
  return mPresentCount;
}

int Device::KeptFrameCount() {
  std::lock_guard lock(mMutex);
  return mKeptCount;
}

int Device::RedrawnRows() {
  std::lock_guard lock(mMutex);
  return mRedrawnRows;
}

}  // namespace d3d9
