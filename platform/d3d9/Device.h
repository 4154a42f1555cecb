// The software Direct3D 9 device: keeps the Direct3D state, enforces the
// Direct3D 9 rules the engine relies on (scenes, lock rules, Reset with
// default-pool resources alive, device loss) and draws through one
// swr::Rasterizer into the back buffer or a render-target texture.
//
// Drawing: the rasterizer may record draws and run them in tiles on worker
// threads (its thread count, by default one per core, SWR_THREADS
// overriding); the device flushes them before anything reads or changes the
// pixels they use, so callers see the same results as with one thread.
//
// Threads: every entry point takes the one device mutex (recursive, because
// releasing a bound resource from inside a call comes back to the device).
// The loader thread creates, locks and fills textures while the main thread
// draws; see Resources.h for how locked pixels stay race-free.
//
// Frames: clears and draws aimed at the back buffer are held in a FrameLog
// until Present, which compares the frame with the last one presented: a
// frame that would put the same picture on the screen is neither rasterized
// nor presented (the window keeps showing it, and the back buffer holds it
// still); the backend only keeps the pace of presents. A frame that differs
// only in some draws redraws and presents only the rows they cover. The environment
// variable GAME_BENCH_EVERY_FRAME=1 turns this off, for benchmarks.
//
// Lifetime: the caller's references (AddRef/Release) keep the device usable;
// when they are gone the device unbinds everything and drops its back
// buffer, but its internals live on until the last texture or surface made
// from it is released (each holds an internal reference).
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/d3d9.h"
#include "platform/d3d9/FrameLog.h"
#include "platform/d3d9/Resources.h"
#include "platform/d3d9/StateTranslation.h"
#include "platform/d3d9/test_api.h"
#include "platform/swr/swr.h"

namespace d3d9 {

class Device final : public IDirect3DDevice9 {
 public:
  // Checks the present parameters (writing back the sizes it chose) and makes
  // the device with one reference.
  static HRESULT Create(HWND focusWindow, DWORD behaviorFlags, D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** out);
  // This layer's device behind an interface pointer, or null.
  static Device* From(IDirect3DDevice9* device);

  DWORD AddRef() override;
  DWORD Release() override;

  HRESULT TestCooperativeLevel() override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* pp) override;
  HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                  const RGNDATA* pDirtyRegion) override;

  HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                        IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
  HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                      IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
  HRESULT UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                        IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override;

  HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
  HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;

  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;

  HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
  HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
  HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
  HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
  HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
  HRESULT SetScissorRect(const RECT* pRect) override;
  HRESULT GetScissorRect(RECT* pRect) override;
  HRESULT SetFVF(DWORD FVF) override;

  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                          UINT VertexStreamZeroStride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                 UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                 const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;

  // Used by textures and surfaces.
  std::recursive_mutex& Mutex() { return mMutex; }
  void AddInternalRef() { mInternalRefs.fetch_add(1, std::memory_order_relaxed); }
  void ReleaseInternalRef();
  void DefaultResourceCreated() { mDefaultResources.fetch_add(1, std::memory_order_relaxed); }
  void DefaultResourceGone() { mDefaultResources.fetch_sub(1, std::memory_order_relaxed); }
  HRESULT LockImage(Image& image, D3DLOCKED_RECT* out, const RECT* rect, DWORD flags);
  HRESULT UnlockImage(Image& image);

  // Test controls (test_api.h).
  void SetTraceEnabled(bool enabled);
  std::vector<d3d9test::TraceEntry> TakeTrace();
  void SimulateDeviceLoss(int lostCalls);
  d3d9test::Pixels ReadImage(Surface* surface);
  d3d9test::Pixels ReadBackBuffer();
  D3DPRESENT_PARAMETERS PresentParameters();
  DWORD BehaviorFlags() const { return mBehaviorFlags; }
  int PresentCount();
  int KeptFrameCount();
  int RedrawnRows();

 private:
  enum class Loss { None, Lost, NotReset };

  Device(HWND focusWindow, DWORD behaviorFlags);
  ~Device() override;

  // Validates the parameters and (re)builds the back buffer, depth buffer and
  // every state at its default. Caller holds the mutex or owns the device.
  static HRESULT CheckPresentParameters(HWND focusWindow, D3DPRESENT_PARAMETERS* pp);
  void BuildSwapChain(const D3DPRESENT_PARAMETERS& pp);
  void ResetStates();
  void BindRenderTarget(Surface* surface);
  // Draws what the rasterizer recorded and lets go of the textures it read.
  // Every path that reads or writes pixels a recorded draw may touch (a
  // lock, a copy, a read-back, Present, a target change) calls it first.
  void FlushDraws();
  // A new version for an image whose pixels change other than through a held
  // draw; the frame log compares textures by it.
  void ContentChanged(Image& image);
  // Forgets the frame held so far; the back buffer no longer shows what was
  // last presented (or is gone).
  void RestartFrames();
  void UnbindAll();
  Surface* OurSurface(IDirect3DSurface9* surface);
  void ConsumeLostCall();

  HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitives, UINT minIndex, UINT numVertices, const void* indices,
               const void* vertices, UINT stride);
  void Record(d3d9test::TraceCall call, DWORD arg0, DWORD arg1, HRESULT result, std::string text);
  bool Tracing() const { return mTraceOn; }

  std::recursive_mutex mMutex;
  std::atomic<int> mPublicRefs{1};
  std::atomic<int> mInternalRefs{1};  // one for the public side, one per resource
  std::atomic<int> mDefaultResources{0};
  std::atomic<int> mNextId{1};

  HWND mFocusWindow;
  DWORD mBehaviorFlags;
  D3DPRESENT_PARAMETERS mPresentParams{};

  swr::Rasterizer mRaster;
  Surface* mBackBuffer = nullptr;    // internal reference
  std::vector<float> mDepth;         // empty without a depth buffer
  Surface* mRenderTarget = nullptr;  // binding reference
  Texture* mTexture = nullptr;       // binding reference
  // Textures read by recorded draws, each with an internal reference so it
  // outlives them; released by FlushDraws.
  std::vector<Texture*> mPinned;
  bool mInScene = false;

  FrameLog mFrame;
  // False (GAME_BENCH_EVERY_FRAME=1) draws at once and presents every frame.
  bool mHoldFrames = true;
  // Whether some of this frame's held work was already drawn.
  bool mFrameDrawn = false;
  // Whether the back buffer was written this frame other than by held work.
  bool mFrameTouched = false;
  // The last presented frame's record, valid while the back buffer and the
  // window still hold its picture.
  FrameLog::Recorded mShownFrame;
  bool mShownValid = false;
  // The rows a present redraws, when only some changed.
  std::vector<FrameLog::Rows> mChangedRows;
  // Rows of the back buffer the last present drew.
  int mRedrawnRows = 0;
  std::uint64_t mLastVersion = 0;
  int mKeptCount = 0;

  std::array<DWORD, kMaxRenderState + 1> mRenderStates{};
  std::array<DWORD, 8> mStageStates{};
  std::array<DWORD, 8> mSamplerStates{};
  D3DMATRIX mWorld{}, mView{}, mProjection{};
  D3DVIEWPORT9 mViewport{};
  RECT mScissor{};
  DWORD mFvf = 0;

  Loss mLoss = Loss::None;
  int mLostCallsLeft = 0;
  int mPresentCount = 0;
  bool mTraceOn = false;
  std::vector<d3d9test::TraceEntry> mTrace;
};

}  // namespace d3d9
