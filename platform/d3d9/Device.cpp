/*
 * Implements the Direct3D 9 device over the software rasterizer mRaster. Create checks the present
 * parameters, sets the rasterizer thread count and the default states, and builds the back buffer
 * and an optional depth buffer. When mHoldFrames is set, draws and clears aimed at the back buffer
 * are held in the frame log mFrame. Present then replays that work whole or only in the changed
 * rows, or drops it when the frame matches the picture already shown. Each public call takes
 * mMutex and, when tracing, appends a record of its arguments and result. The object is deleted
 * when its internal reference count reaches zero.
 */
#include "platform/d3d9/Device.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "platform/d3d9/TestOptions.h"
#include "platform/d3d9/Trace.h"
#include "platform/win32_present.h"

namespace d3d9 {

using d3d9test::TraceCall;

namespace {

constexpr UINT kMaxBackBufferSide = 16384;

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Formats a float for trace texts with %g, so 0.5 becomes "0.5" and 1.0 becomes "1".
std::string Float(float f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
  return buf;
}

}  // namespace

Device::Device(HWND focusWindow, DWORD behaviorFlags) : mFocusWindow(focusWindow), mBehaviorFlags(behaviorFlags) {}

Device::~Device() = default;

// Returns null when the interface is not this device class.
Device* Device::From(IDirect3DDevice9* device) { return dynamic_cast<Device*>(device); }

// Fills in defaults inside pp and refuses any setting the rasterizer does not support. Reset
// passes in a copy, so a refusal there leaves the caller's parameters unchanged.
HRESULT Device::CheckPresentParameters(HWND focusWindow, D3DPRESENT_PARAMETERS* pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  // A windowed device takes a zero side from the window's client area.
  if (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0) {
    RECT client{};
    // The device window is preferred over the focus window. For example, a width of 0 with an
    // 800x600 client area becomes 800.
    HWND window = pp->hDeviceWindow ? pp->hDeviceWindow : focusWindow;
    if (window && GetClientRect(window, &client)) {
      if (pp->BackBufferWidth == 0 && client.right > client.left)
        pp->BackBufferWidth = static_cast<UINT>(client.right - client.left);
      if (pp->BackBufferHeight == 0 && client.bottom > client.top)
        pp->BackBufferHeight = static_cast<UINT>(client.bottom - client.top);
    }
  }
  // Each side must end up between 1 and kMaxBackBufferSide.
  if (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0 || pp->BackBufferWidth > kMaxBackBufferSide ||
      pp->BackBufferHeight > kMaxBackBufferSide)
    return D3DERR_INVALIDCALL;
  if (pp->BackBufferFormat == D3DFMT_UNKNOWN) pp->BackBufferFormat = D3DFMT_A8R8G8B8;
  if (pp->BackBufferFormat != D3DFMT_A8R8G8B8 && pp->BackBufferFormat != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
  // A count of 0 means one back buffer, and no other count is accepted.
  if (pp->BackBufferCount == 0) pp->BackBufferCount = 1;
  if (pp->BackBufferCount != 1) return D3DERR_INVALIDCALL;
  if (pp->MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  if (pp->SwapEffect < D3DSWAPEFFECT_DISCARD || pp->SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
  // The only depth format accepted is D24S8.
  if (pp->EnableAutoDepthStencil && pp->AutoDepthStencilFormat != D3DFMT_D24S8) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT Device::Create(HWND focusWindow, DWORD behaviorFlags, D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Checking happens before allocation, so a refused call allocates nothing and leaves *out null.
  const HRESULT hr = CheckPresentParameters(focusWindow, pp);
  if (FAILED(hr)) return hr;
  auto* device = new Device(focusWindow, behaviorFlags);
  // For benchmarks comparing the two: every frame drawn and presented.
  const char* everyFrame = std::getenv("GAME_BENCH_EVERY_FRAME");
  // Frames are held unless the variable is exactly "1".
  device->mHoldFrames = !(everyFrame && std::strcmp(everyFrame, "1") == 0);
  device->mRaster.SetThreadCount(RasterizerThreads());
  // ResetStates runs before BuildSwapChain stores the parameters, so BuildSwapChain sets ZENABLE
  // from pp itself.
  device->ResetStates();
  device->BuildSwapChain(*pp);
  *out = device;
  return D3D_OK;
}

// Returns the new public count.
DWORD Device::AddRef() { return static_cast<DWORD>(mPublicRefs.fetch_add(1, std::memory_order_relaxed) + 1); }

// When the last public reference goes, this unbinds everything and drops the back buffer under the
// lock, then gives up the internal reference the public ones shared. Deletion waits for any other
// internal references.
DWORD Device::Release() {
  const int left = mPublicRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left > 0) return static_cast<DWORD>(left);
  {
    std::lock_guard lock(mMutex);
    UnbindAll();
    if (mBackBuffer) {
      mBackBuffer->ReleaseInternal();
      mBackBuffer = nullptr;
    }
  }
  ReleaseInternalRef();
  return 0;
}

void Device::ReleaseInternalRef() {
  // Only the call that takes the count from 1 to 0 deletes the device.
  if (mInternalRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

// Viewport and scissor are kept because they follow the render target. Every other state goes back
// to its default, and each default is also written to the mirror arrays that the Get calls read.
void Device::ResetStates() {
  swr::RenderState& state = mRaster.State();
  const swr::Viewport viewport = state.viewport;
  const swr::Rect scissor = state.scissor;
  state = swr::RenderState{};
  state.viewport = viewport;
  state.scissor = scissor;

  mRenderStates.fill(0);
  // The defaults depend on whether a depth buffer exists.
  for (const auto& d : RenderStateDefaults(mPresentParams.EnableAutoDepthStencil != 0)) {
    mRenderStates[d.state] = d.value;
    ApplyRenderState(d.state, d.value, state);
  }
  mStageStates.fill(0);
  for (const auto& d : StageStateDefaults()) {
    mStageStates[d.state] = d.value;
    ApplyStageState(d.state, d.value, state.stage);
  }
  mSamplerStates.fill(0);
  for (const auto& d : SamplerStateDefaults()) {
    mSamplerStates[d.state] = d.value;
    ApplySamplerState(d.state, d.value, state.sampler);
  }
  mWorld = mView = mProjection = Identity();
  mRaster.SetTransform(swr::TransformKind::World, MatrixToSwr(mWorld));
  mRaster.SetTransform(swr::TransformKind::View, MatrixToSwr(mView));
  mRaster.SetTransform(swr::TransformKind::Projection, MatrixToSwr(mProjection));
  mFvf = 0;
  mInScene = false;
}

void Device::BuildSwapChain(const D3DPRESENT_PARAMETERS& pp) {
  // The depth buffer is reallocated below: nothing recorded may still use it.
  FlushDraws();
  mPresentParams = pp;
  const int width = static_cast<int>(pp.BackBufferWidth);
  const int height = static_cast<int>(pp.BackBufferHeight);

  // The device keeps the back buffer through an internal reference only, so
  // its external count is exactly what callers hold.
  auto* surface = new Surface(this, mNextId.fetch_add(1), Image(width, height, width, D3DPOOL_DEFAULT,
                                                                  D3DUSAGE_RENDERTARGET),
                              true);
  // Adding the internal reference before releasing the external one means the surface never passes
  // through zero references.
  surface->AddInternal();
  surface->Release();
  // The old back buffer is released only after the new one is in place.
  if (mBackBuffer) mBackBuffer->ReleaseInternal();
  mBackBuffer = surface;

  if (pp.EnableAutoDepthStencil) {
    // One float per pixel, cleared to 1.0. The size is computed in size_t.
    mDepth.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 1.0f);
    mRaster.SetDepthTarget({mDepth.data(), width, height, width});
  } else {
    mDepth.clear();
    // Without a depth buffer the storage is freed and the rasterizer gets an empty depth target.
    mDepth.shrink_to_fit();
    mRaster.SetDepthTarget({});
  }
  // ZENABLE's default follows the depth buffer.
  const DWORD zEnable = pp.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  mRenderStates[D3DRS_ZENABLE] = zEnable;
  ApplyRenderState(D3DRS_ZENABLE, zEnable, mRaster.State());

  // Rebinding flushes and resets viewport and scissor to the new size. RestartFrames then starts a
  // log of that size.
  BindRenderTarget(mBackBuffer);
  RestartFrames();
}

// With mShownValid false, the next Present has nothing to compare against and presents in full.
void Device::RestartFrames() {
  const Image& image = mBackBuffer->GetImage();
  mFrame.StartFrame(image.width, image.height, !mDepth.empty());
  mFrameDrawn = false;
  mFrameTouched = false;
  mShownValid = false;
}

void Device::ContentChanged(Image& image) {
  // Each change takes a fresh number from the device counter. Held draws record this version with
  // their texture, so a changed texture is not mistaken for the old one.
  image.version = ++mLastVersion;
  // The back buffer written other than through the frame log: this frame's
  // picture is more than its calls say.
  if (mBackBuffer && &image == &mBackBuffer->GetImage()) mFrameTouched = true;
}

// Replays held work into the rasterizer, then drops the pins taken by Draw, once nothing recorded
// still reads those textures.
void Device::FlushDraws() {
  if (mFrame.HasPending()) {
    mFrame.Replay(mRaster);
    mFrameDrawn = true;
  }
  mRaster.Flush();
  for (Texture* t : mPinned) t->ReleaseInternal();
  mPinned.clear();
}

void Device::BindRenderTarget(Surface* surface) {
  FlushDraws();
  // The binding is added before the old target's is released, so binding the current target again
  // does not drop its last binding.
  surface->AddBinding();
  // Any target other than the back buffer is taken to change as soon as it is bound.
  if (surface != mBackBuffer) ContentChanged(surface->GetImage());
  if (mRenderTarget) mRenderTarget->ReleaseBinding();
  mRenderTarget = surface;
  Image& image = surface->GetImage();
  mRaster.SetColorTarget(image.AsColorTarget());
  // As on Direct3D 9, a new target brings a full-target viewport and scissor.
  mViewport = {0, 0, static_cast<DWORD>(image.width), static_cast<DWORD>(image.height), 0.0f, 1.0f};
  mRaster.State().viewport = ViewportToSwr(mViewport);
  mScissor = {0, 0, image.width, image.height};
  mRaster.State().scissor = ScissorToSwr(mScissor, image.width, image.height);
}

void Device::UnbindAll() {
  // Flushing first lets held work finish against the current bindings. Each pointer is cleared
  // before its reference goes.
  FlushDraws();
  if (mTexture) {
    mRaster.SetTexture(nullptr);
    Texture* old = mTexture;
    mTexture = nullptr;
    old->ReleaseInternal();
  }
  if (mRenderTarget) {
    mRaster.SetColorTarget({});
    Surface* old = mRenderTarget;
    mRenderTarget = nullptr;
    old->ReleaseBinding();
  }
}

Surface* Device::OurSurface(IDirect3DSurface9* surface) {
  auto* s = dynamic_cast<Surface*>(surface);
  // Returns null for a surface of another class or of another device.
  return s && s->Owner() == this ? s : nullptr;
}

void Device::Record(TraceCall call, DWORD arg0, DWORD arg1, HRESULT result, std::string text) {
  mTrace.push_back({call, arg0, arg1, result, std::move(text)});
}

void Device::ConsumeLostCall() {
  // The device stays Lost for mLostCallsLeft calls. For example, with 2, the second
  // TestCooperativeLevel or Present moves it to NotReset until Reset succeeds.
  if (--mLostCallsLeft <= 0) mLoss = Loss::NotReset;
}

HRESULT Device::TestCooperativeLevel() {
  std::lock_guard lock(mMutex);
  switch (mLoss) {
    case Loss::Lost: ConsumeLostCall(); return D3DERR_DEVICELOST;
    case Loss::NotReset: return D3DERR_DEVICENOTRESET;
    case Loss::None: break;
  }
  return D3D_OK;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* pp) {
  std::lock_guard lock(mMutex);
  HRESULT hr = D3D_OK;
  if (!pp) {
    hr = D3DERR_INVALIDCALL;
  } else if (mLoss == Loss::Lost) {
    hr = D3DERR_DEVICELOST;
  } else if (mDefaultResources.load(std::memory_order_relaxed) > 0 || mBackBuffer->ExternalRefs() > 0) {
    // Direct3D 9 refuses to reset while default-pool resources are alive.
    hr = D3DERR_INVALIDCALL;
  } else {
    // Checking runs on a copy, so pp is written only when the reset goes ahead, and then with the
    // defaults filled in.
    D3DPRESENT_PARAMETERS checked = *pp;
    hr = CheckPresentParameters(mFocusWindow, &checked);
    if (SUCCEEDED(hr)) {
      *pp = checked;
      // Unbinding comes before the swap chain is rebuilt, so the old back buffer loses its binding
      // before it is released.
      UnbindAll();
      ResetStates();
      BuildSwapChain(checked);
      mLoss = Loss::None;
    }
  }
  if (Tracing()) {
    // The trace is recorded for a null pp as well.
    std::string size = pp ? std::to_string(pp->BackBufferWidth) + "x" + std::to_string(pp->BackBufferHeight) : "null";
    Record(TraceCall::Reset, pp ? pp->BackBufferWidth : 0, pp ? pp->BackBufferHeight : 0, hr, "Reset(" + size + ")");
  }
  return hr;
}

HRESULT Device::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                        const RGNDATA* pDirtyRegion) {
  (void)pDirtyRegion;
  std::lock_guard lock(mMutex);
  HRESULT hr = D3D_OK;
  // Source and destination rectangles are refused, as is presenting inside a scene.
  if (mInScene || pSourceRect || pDestRect) {
    hr = D3DERR_INVALIDCALL;
  } else if (mLoss == Loss::Lost) {
    ConsumeLostCall();
    hr = D3DERR_DEVICELOST;
  } else if (mLoss == Loss::NotReset) {
    // NotReset also answers DEVICELOST here.
    hr = D3DERR_DEVICELOST;
  } else {
    HWND window = hDestWindowOverride ? hDestWindowOverride : (mPresentParams.hDeviceWindow ? mPresentParams.hDeviceWindow : mFocusWindow);
    const Image& image = mBackBuffer->GetImage();
    // The window keeps showing the last frame, and the back buffer holds it,
    // when this frame draws the same: its held work is dropped undrawn (or,
    // if some was drawn already, finished so the back buffer stays whole).
    const bool same = mShownValid && !mFrameTouched && mFrame.SelfContained() && mFrame.Stream() == mShownFrame.stream;
    if (window && same && Win32KeepPresentedFrame(window, image.width, image.height)) {
      // Work already drawn is flushed rather than dropped, so the back buffer is not left half
      // drawn.
      if (!mFrameDrawn) mFrame.DropPending();
      FlushDraws();
      ++mKeptCount;
      mRedrawnRows = 0;
    } else {
      // While the back buffer holds the shown picture and nothing of this
      // frame is drawn yet, drawing the rows that changed is enough.
      const bool inRows = mShownValid && !mFrameTouched && !mFrameDrawn && mFrame.SelfContained() &&
                          mFrame.HasPending() && mFrame.ChangedRows(mShownFrame, mChangedRows);
      // mRedrawnRows counts the rows drawn: the full height, or the sum of the replayed ranges.
      // For example, ranges 10..20 and 50..55 give 15.
      mRedrawnRows = image.height;
      if (inRows) {
        mFrame.Replay(mRaster, mChangedRows);
        mFrameDrawn = true;
        mRedrawnRows = 0;
        for (const FrameLog::Rows& r : mChangedRows) mRedrawnRows += r.bottom - r.top;
      }
      FlushDraws();
      if (window) {
        Win32Rows rows[FrameLog::kMostRowRanges];
        int count = 0;
        if (inRows)
          for (const FrameLog::Rows& r : mChangedRows) rows[count++] = {r.top, r.bottom};
        // A partial present that fails falls back to presenting the whole back buffer.
        if (!inRows || !Win32PresentChangedRows(window, image.pixels.data(), image.width, image.height, image.pitch,
                                                rows, count))
          Win32PresentPixels(window, image.pixels.data(), image.width, image.height, image.pitch);
      }
      ++mPresentCount;
      // The next frame can be compared only if this one reached a window, came wholly from the log
      // and stands alone.
      mShownValid = window && !mFrameTouched && mFrame.SelfContained();
      // The stream moves into mShownFrame for the next comparison, and a new frame starts
      // afterwards in both branches.
      mFrame.TakeStream(mShownFrame);
    }
    mFrame.StartFrame(image.width, image.height, !mDepth.empty());
    mFrameDrawn = false;
    mFrameTouched = false;
  }
  if (Tracing()) Record(TraceCall::Present, 0, 0, hr, "Present()");
  return hr;
}

HRESULT Device::BeginScene() {
  std::lock_guard lock(mMutex);
  HRESULT hr = D3D_OK;
  // Nested scenes are refused, and a forced test failure is consumed here.
  if (mInScene || ConsumeForcedFailure(d3d9test::FailingCall::BeginScene))
    hr = D3DERR_INVALIDCALL;
  else
    mInScene = true;
  if (Tracing()) Record(TraceCall::BeginScene, 0, 0, hr, "BeginScene()");
  return hr;
}

HRESULT Device::EndScene() {
  std::lock_guard lock(mMutex);
  HRESULT hr = D3D_OK;
  if (!mInScene)
    hr = D3DERR_INVALIDCALL;
  else
    mInScene = false;
  if (Tracing()) Record(TraceCall::EndScene, 0, 0, hr, "EndScene()");
  return hr;
}

HRESULT Device::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) {
  std::lock_guard lock(mMutex);
  HRESULT hr = D3D_OK;
  const DWORD known = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
  // Clearing depth or stencil needs a depth buffer, and Z must lie in 0..1. A NaN Z fails this
  // test.
  if ((Count != 0 && !pRects) || Flags == 0 || (Flags & ~known) != 0 || !(Z >= 0.0f && Z <= 1.0f) ||
      ((Flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && mDepth.empty())) {
    hr = D3DERR_INVALIDCALL;
  } else {
    // Stencil has no storage: nothing reads it.
    unsigned flags = 0;
    if (Flags & D3DCLEAR_TARGET) flags |= swr::ClearColor;
    if (Flags & D3DCLEAR_ZBUFFER) flags |= swr::ClearDepth;
    if (flags != 0) {
      std::vector<swr::Rect> rects;
      if (pRects) {
        rects.reserve(Count);
        for (DWORD i = 0; i < Count; ++i) rects.push_back({pRects[i].x1, pRects[i].y1, pRects[i].x2, pRects[i].y2});
      }
      // With no rectangles, a null pointer and a count of 0 are passed.
      const swr::Rect* first = pRects && Count ? rects.data() : nullptr;
      const int count = pRects ? static_cast<int>(Count) : 0;
      // Only clears aimed at the back buffer are held. Clears aimed at any other target run at
      // once.
      if (mHoldFrames && mRenderTarget == mBackBuffer)
        mFrame.AddClear(mRaster.State(), flags, Color, Z, first, count);
      else
        mRaster.Clear(flags, Color, Z, first, count);
    }
  }
  if (Tracing())
    Record(TraceCall::Clear, Flags, Color, hr,
           "Clear(" + std::to_string(Count) + ", " + ClearFlagsText(Flags) + ", " + Hex(Color) + ", " + Float(Z) + ", " +
               std::to_string(Stencil) + ")");
  return hr;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) {
  std::lock_guard lock(mMutex);
  HRESULT hr = D3D_OK;
  swr::TransformKind kind{};
  if (!pMatrix || !TransformToSwr(State, &kind)) {
    hr = D3DERR_INVALIDCALL;
  } else {
    (State == D3DTS_WORLD ? mWorld : State == D3DTS_VIEW ? mView : mProjection) = *pMatrix;
    mRaster.SetTransform(kind, MatrixToSwr(*pMatrix));
  }
  if (Tracing()) Record(TraceCall::SetTransform, State, 0, hr, "SetTransform(" + TransformName(State) + ")");
  return hr;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) {
  std::lock_guard lock(mMutex);
  swr::TransformKind kind{};
  if (!pMatrix || !TransformToSwr(State, &kind)) return D3DERR_INVALIDCALL;
  *pMatrix = State == D3DTS_WORLD ? mWorld : State == D3DTS_VIEW ? mView : mProjection;
  return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* pViewport) {
  std::lock_guard lock(mMutex);
  HRESULT hr = D3D_OK;
  const Image& target = mRenderTarget->GetImage();
  // Adding in 64 bits keeps X plus Width from wrapping. For example, X = 0xFFFFFFFF and Width = 2
  // would give 1 in 32 bits.
  if (!pViewport || std::uint64_t{pViewport->X} + pViewport->Width > static_cast<std::uint64_t>(target.width) ||
      std::uint64_t{pViewport->Y} + pViewport->Height > static_cast<std::uint64_t>(target.height) ||
      !(pViewport->MinZ >= 0.0f && pViewport->MinZ <= 1.0f) || !(pViewport->MaxZ >= 0.0f && pViewport->MaxZ <= 1.0f)) {
    // Direct3D 9 refuses a viewport that leaves the render target.
    hr = D3DERR_INVALIDCALL;
  } else {
    mViewport = *pViewport;
    mRaster.State().viewport = ViewportToSwr(mViewport);
  }
  if (Tracing()) {
    std::string text = "SetViewport(null)";
    if (pViewport)
      text = "SetViewport(" + std::to_string(pViewport->X) + ", " + std::to_string(pViewport->Y) + ", " +
             std::to_string(pViewport->Width) + ", " + std::to_string(pViewport->Height) + ", " +
             Float(pViewport->MinZ) + ", " + Float(pViewport->MaxZ) + ")";
    Record(TraceCall::SetViewport, 0, 0, hr, std::move(text));
  }
  return hr;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* pViewport) {
  std::lock_guard lock(mMutex);
  if (!pViewport) return D3DERR_INVALIDCALL;
  *pViewport = mViewport;
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) {
  std::lock_guard lock(mMutex);
  HRESULT hr = D3DERR_INVALIDCALL;
  // ApplyRenderState also checks the value, and the mirror changes only when it accepts it.
  if (State <= kMaxRenderState && ApplyRenderState(State, Value, mRaster.State())) {
    mRenderStates[State] = Value;
    hr = D3D_OK;
  }
  if (Tracing())
    Record(TraceCall::SetRenderState, State, Value, hr,
           "SetRenderState(" + RenderStateName(State) + ", " + std::to_string(Value) + ")");
  return hr;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) {
  std::lock_guard lock(mMutex);
  swr::RenderState probe;
  // Probes a scratch state, so a state ApplyRenderState does not know is refused without touching
  // the live state.
  if (!pValue || State > kMaxRenderState || !ApplyRenderState(State, mRenderStates[State], probe))
    return D3DERR_INVALIDCALL;
  *pValue = mRenderStates[State];
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) {
  std::lock_guard lock(mMutex);
  HRESULT hr = D3D_OK;
  // Texture is final: comparing the dynamic type is exact and, unlike a
  // dynamic_cast, costs no walk of the class hierarchy on every bind.
  Texture* texture = pTexture && typeid(*pTexture) == typeid(Texture) ? static_cast<Texture*>(pTexture) : nullptr;
  // A foreign texture, or one from another device, is refused. A null texture unbinds stage 0.
  if (Stage != 0 || (pTexture && (!texture || texture->Owner() != this))) {
    hr = D3DERR_INVALIDCALL;
  } else if (texture != mTexture) {
    // The new texture gets its reference before the old one loses its own, and binding the texture
    // already bound does nothing.
    if (texture) texture->AddInternal();
    Texture* old = mTexture;
    mTexture = texture;
    if (old) old->ReleaseInternal();
  }
  if (Tracing())
    Record(TraceCall::SetTexture, Stage, texture ? static_cast<DWORD>(texture->Id()) : 0, hr,
           "SetTexture(" + std::to_string(Stage) + ", " +
               (texture ? "texture#" + std::to_string(texture->Id()) : std::string(pTexture ? "foreign" : "null")) +
               ")");
  return hr;
}

HRESULT Device::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) {
  std::lock_guard lock(mMutex);
  HRESULT hr = D3DERR_INVALIDCALL;
  // Only stage 0 exists; stage 1 stays disabled, as the engine leaves it.
  if (Stage == 0 && Type < mStageStates.size() && ApplyStageState(Type, Value, mRaster.State().stage)) {
    mStageStates[Type] = Value;
    hr = D3D_OK;
  }
  if (Tracing())
    Record(TraceCall::SetTextureStageState, Type, Value, hr,
           "SetTextureStageState(" + std::to_string(Stage) + ", " + StageStateName(Type) + ", " +
               std::to_string(Value) + ")");
  return hr;
}

HRESULT Device::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) {
  std::lock_guard lock(mMutex);
  HRESULT hr = D3DERR_INVALIDCALL;
  // Only sampler 0 is accepted, and the mirror changes only when the value is accepted.
  if (Sampler == 0 && Type < mSamplerStates.size() && ApplySamplerState(Type, Value, mRaster.State().sampler)) {
    mSamplerStates[Type] = Value;
    hr = D3D_OK;
  }
  if (Tracing())
    Record(TraceCall::SetSamplerState, Type, Value, hr,
           "SetSamplerState(" + std::to_string(Sampler) + ", " + SamplerStateName(Type) + ", " +
               std::to_string(Value) + ")");
  return hr;
}

HRESULT Device::SetScissorRect(const RECT* pRect) {
  std::lock_guard lock(mMutex);
  HRESULT hr = D3D_OK;
  // An inverted rectangle is kept and clips everything: the engine clamps
  // each side to the target on its own, so a clip rectangle wholly off one
  // edge arrives inverted, and refusing it would leave the previous
  // rectangle in force.
  if (!pRect) {
    hr = D3DERR_INVALIDCALL;
  } else {
    // Kept as given, and returned unchanged by GetScissorRect.
    mScissor = *pRect;
    const Image& target = mRenderTarget->GetImage();
    mRaster.State().scissor = ScissorToSwr(mScissor, target.width, target.height);
  }
  if (Tracing()) {
    std::string text = "SetScissorRect(null)";
    if (pRect)
      text = "SetScissorRect(" + std::to_string(pRect->left) + ", " + std::to_string(pRect->top) + ", " +
             std::to_string(pRect->right) + ", " + std::to_string(pRect->bottom) + ")";
    Record(TraceCall::SetScissorRect, 0, 0, hr, std::move(text));
  }
  return hr;
}

HRESULT Device::GetScissorRect(RECT* pRect) {
  std::lock_guard lock(mMutex);
  if (!pRect) return D3DERR_INVALIDCALL;
  *pRect = mScissor;
  return D3D_OK;
}

HRESULT Device::SetFVF(DWORD FVF) {
  std::lock_guard lock(mMutex);
  // Any value is kept; a draw checks that it is one the device can read.
  mFvf = FVF;
  if (Tracing()) Record(TraceCall::SetFVF, FVF, 0, D3D_OK, "SetFVF(" + Hex(FVF) + ")");
  return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) {
  std::lock_guard lock(mMutex);
  const HRESULT hr = Draw(PrimitiveType, PrimitiveCount, 0, 0, nullptr, pVertexStreamZeroData, VertexStreamZeroStride);
  if (Tracing())
    Record(TraceCall::DrawPrimitiveUP, PrimitiveType, PrimitiveCount, hr,
           "DrawPrimitiveUP(" + PrimitiveName(PrimitiveType) + ", " + std::to_string(PrimitiveCount) + ", " +
               std::to_string(VertexStreamZeroStride) + ")");
  return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                       UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                       const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) {
  std::lock_guard lock(mMutex);
  HRESULT hr = D3DERR_INVALIDCALL;
  // Only 16-bit indices are read.
  if (IndexDataFormat == D3DFMT_INDEX16 && pIndexData)
    hr = Draw(PrimitiveType, PrimitiveCount, MinVertexIndex, NumVertices, pIndexData, pVertexStreamZeroData,
              VertexStreamZeroStride);
  if (Tracing())
    Record(TraceCall::DrawIndexedPrimitiveUP, PrimitiveType, PrimitiveCount, hr,
           "DrawIndexedPrimitiveUP(" + PrimitiveName(PrimitiveType) + ", " + std::to_string(MinVertexIndex) + ", " +
               std::to_string(NumVertices) + ", " + std::to_string(PrimitiveCount) + ", " +
               std::to_string(IndexDataFormat) + ", " + std::to_string(VertexStreamZeroStride) + ")");
  return hr;
}

// Runs under mMutex, taken by both draw entry points.
HRESULT Device::Draw(D3DPRIMITIVETYPE type, UINT primitives, UINT minIndex, UINT numVertices, const void* indices,
                     const void* vertices, UINT stride) {
  swr::VertexFormat format{};
  swr::Primitive primitive{};
  // The limits keep each later cast to int in range. For example, primitives up to INT_MAX / 3
  // keep a triangle list's vertex count within int.
  if (!mInScene || !FvfToVertexFormat(mFvf, &format) || !PrimitiveToSwr(type, &primitive) || !vertices ||
      stride < static_cast<UINT>(swr::VertexStride(format)) || stride > INT_MAX || primitives > INT_MAX / 3 ||
      std::uint64_t{minIndex} + numVertices > INT_MAX)
    return D3DERR_INVALIDCALL;
  // A locked texture belongs to the thread filling it: drawing from it would race.
  if (mTexture && mTexture->GetImage().locked) return D3DERR_INVALIDCALL;
  // A draw of zero primitives succeeds without doing anything.
  if (primitives == 0) return D3D_OK;

  const bool held = mHoldFrames && mRenderTarget == mBackBuffer;
  swr::Texture bound{};
  if (mTexture) {
    bound = mTexture->GetImage().AsTexture();
    // A texture read by held work or by several rasterizer threads gets one internal reference
    // until FlushDraws, so releasing it in the meantime does not free pixels still in use. Each
    // texture is pinned at most once per flush.
    if ((held || mRaster.ThreadCount() > 1) && std::find(mPinned.begin(), mPinned.end(), mTexture) == mPinned.end()) {
      mTexture->AddInternal();
      mPinned.push_back(mTexture);
    }
  }
  if (held) {
    // The rasterizer's own limits, checked here as it would at once.
    constexpr int kMaxVertices = 1 << 24;
    const int count = swr::VerticesForPrimitives(primitive, static_cast<int>(primitives));
    // With indices, the draw reads minIndex + numVertices vertices. Without indices, it reads the
    // primitives' own vertex count.
    const int readable = indices ? static_cast<int>(minIndex + numVertices) : count;
    if (count > kMaxVertices || readable > kMaxVertices) return D3DERR_INVALIDCALL;
    if (readable == 0) return D3D_OK;
    FrameLog::TextureRef ref;
    // The recorded id and version let the log tell one texture state from another when frames are
    // compared.
    if (mTexture) ref = {mTexture->Id(), mTexture->GetImage().version, bound};
    mFrame.AddDraw(mRaster.State(), mRaster.GetTransform(swr::TransformKind::World),
                   mRaster.GetTransform(swr::TransformKind::View),
                   mRaster.GetTransform(swr::TransformKind::Projection), mTexture ? &ref : nullptr, primitive, format,
                   vertices, static_cast<int>(stride), readable, static_cast<const std::uint16_t*>(indices),
                   static_cast<int>(primitives));
    return D3D_OK;
  }
  // On the direct path the texture is bound for this draw, and the rasterizer's result decides the
  // return code.
  mRaster.SetTexture(mTexture ? &bound : nullptr);
  bool drawn;
  if (indices)
    drawn = mRaster.DrawIndexed(primitive, format, vertices, static_cast<int>(stride),
                                static_cast<int>(minIndex + numVertices), static_cast<const std::uint16_t*>(indices),
                                static_cast<int>(primitives));
  else
    drawn = mRaster.Draw(primitive, format, vertices, static_cast<int>(stride), static_cast<int>(primitives));
  return drawn ? D3D_OK : D3DERR_INVALIDCALL;
}

}  // namespace d3d9
