/*
 * Makes, finds and resets the Direct3D 9 view. A view installed with SetInstance comes first;
 * otherwise a process-wide TDx9View is made on first use, under a mutex, because the loader thread
 * may ask at the same time. Present and CheckDevice both send failures into ResetDevice. The first
 * attempt of a reset runs PrepareDeviceReset and sets mResetPending; later attempts only retry
 * Reset until it succeeds and FinishDeviceReset runs. Release ends a reset still pending so the
 * loader is not left paused.
 */
#include "core/render/TRenderView.h"

#include <atomic>
#include <mutex>

#include "core/foundation/Log.h"
#include "core/render/TAssetManager.h"
#include "core/render/TDx9DisplayHandler.h"
#include "core/render/TLoader.h"
#include "core/render/TRenderPlatform.h"
#include "core/render/TRenderer.h"
#include "core/render/TTextureData.h"

namespace VK50 {

namespace {
std::atomic<TRenderView*> sInstalledView{nullptr};
// The loader thread asks for the view while the main thread may be making
// it: creation is serialised.
std::atomic<TDx9View*> sDx9View{nullptr};
std::mutex sDx9ViewCreation;
}  // namespace

TRenderView* TRenderView::GetInstance() {
  TRenderView* installed = sInstalledView.load();
  // Falls back to TDx9View::GetInstance, so this call can create the process-wide view;
  // PeekInstance never does.
  return installed ? installed : TDx9View::GetInstance();
}

TRenderView* TRenderView::PeekInstance() {
  TRenderView* installed = sInstalledView.load();
  return installed ? installed : sDx9View.load();
}

void TRenderView::SetInstance(TRenderView* view) { sInstalledView = view; }

TDx9View* TDx9View::GetInstance() {
  if (TDx9View* view = sDx9View.load()) return view;
  // Double-checked: the unlocked load serves the usual case, and the second check under the mutex
  // stops two threads that both saw null from each making a view.
  std::lock_guard<std::mutex> lock(sDx9ViewCreation);
  if (!sDx9View.load()) sDx9View = new TDx9View;
  return sDx9View.load();
}

bool TDx9View::Exists() { return sDx9View.load() != nullptr; }

void TDx9View::DestroyInstance() {
  std::lock_guard<std::mutex> lock(sDx9ViewCreation);
  // exchange nulls the pointer before the delete, so Exists and GetDx9Device answer as if there
  // were no view while the destructor runs Release.
  delete sDx9View.exchange(nullptr);
}

IDirect3DDevice9* GetDx9Device() {
  TDx9View* view = sDx9View.load();
  return view ? view->GetDevice() : nullptr;
}

TDx9View::~TDx9View() { Release(); }

// Both CreateDevice and Reset use these parameters, so a reset device takes the current mWidth and
// mHeight.
D3DPRESENT_PARAMETERS TDx9View::MakePresentParameters() const {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = static_cast<UINT>(mWidth);
  pp.BackBufferHeight = static_cast<UINT>(mHeight);
  pp.BackBufferFormat = D3DFMT_A8R8G8B8;
  pp.BackBufferCount = 1;
  pp.MultiSampleType = D3DMULTISAMPLE_NONE;
  pp.MultiSampleQuality = 0;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = mWindow;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  pp.Flags = 0;
  pp.FullScreen_RefreshRateInHz = 0;
  // Immediate interval: Present does not wait for the vertical retrace.
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  return pp;
}

bool TDx9View::Init() {
  // Either pointer set means an earlier Init got at least as far as Direct3DCreate9; a second call
  // fails.
  if (mD3d || mDevice) {
    Log("[TDx9View::Init] Initializing D3D that already initialized!");
    return false;
  }
  mD3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!mD3d) {
    Log("[TDx9View::Init] Unable to create Direct3D!");
    return false;
  }
  D3DCAPS9 caps{};
  mD3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
  // Hardware vertex processing is chosen only when the default adapter reports hardware transform
  // and lighting; mDescription records the choice.
  const bool hardware = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
  const DWORD flags = (hardware ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING) |
                      D3DCREATE_MULTITHREADED;
  D3DPRESENT_PARAMETERS pp = MakePresentParameters();
  if (FAILED(mD3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mWindow, flags, &pp, &mDevice))) {
    // Nulled so Present, CheckDevice and ResetDevice treat the view as having no device.
    mDevice = nullptr;
    Log("[TDx9View::Init] Unable to create Direct3D device!");
    return false;
  }
  mDescription = hardware ? "hardware" : "software";
  return true;
}

TTextureData* TDx9View::CreateTextureData() { return new TDx9TextureData; }

void TDx9View::Present() {
  if (!mDevice) return;
  // While a reset is pending nothing is presented; the frame only retries the reset.
  if (mResetPending) {
    ResetDevice();
    return;
  }
  // A failed Present, such as on a lost device, starts the reset sequence.
  if (FAILED(mDevice->Present(nullptr, nullptr, nullptr, nullptr))) ResetDevice();
}

HRESULT TDx9View::CheckDevice() {
  if (!mDevice) return D3DERR_INVALIDCALL;
  // Retried every frame while pending; a device still lost returns its error, which the host takes
  // as a frame to skip.
  if (mResetPending || FAILED(mDevice->TestCooperativeLevel())) {
    const HRESULT hr = ResetDevice();
    if (FAILED(hr)) return hr;
  }
  // Clear respects the scissor rectangle and the viewport, so scissoring is switched off and the
  // viewport widened to the whole back buffer; the saved viewport is put back, and scissoring is
  // left on whatever it was before.
  mDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
  D3DVIEWPORT9 saved{};
  mDevice->GetViewport(&saved);
  const D3DVIEWPORT9 whole{0, 0, static_cast<DWORD>(mWidth), static_cast<DWORD>(mHeight), 0.0f, 1.0f};
  mDevice->SetViewport(&whole);
  // 0xff000000 is opaque black in A8R8G8B8; only the colour target is cleared, not depth or
  // stencil.
  mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000u, 1.0f, 0);
  mDevice->SetViewport(&saved);
  mDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
  return D3D_OK;
}

void TDx9View::SetSize(int width, int height) {
  // An unchanged size does nothing; without a device the size is only stored and takes effect when
  // Init builds the present parameters.
  if (width == mWidth && height == mHeight) return;
  mWidth = width;
  mHeight = height;
  if (mDevice) ResetDevice();
}

void TDx9View::Release() {
  // A reset that never finished still holds the loader's process lock.
  if (mResetPending) {
    mResetPending = false;
    TLoader::EndDeviceReset();
  }
  // The device is released before the Direct3D object that made it.
  if (mDevice) mDevice->Release();
  if (mD3d) mD3d->Release();
  mDevice = nullptr;
  mD3d = nullptr;
}

HRESULT TDx9View::ResetDevice() {
  if (!mDevice) return D3DERR_INVALIDCALL;
  // PrepareDeviceReset runs once per reset: retries skip it, so assets are released and the loader
  // paused only once.
  if (!mResetPending) {
    PrepareDeviceReset();
    mResetPending = true;
  }
  HRESULT hr = mDevice->TestCooperativeLevel();
  // D3D_OK or D3DERR_DEVICENOTRESET means Reset may be tried; any other answer, such as
  // D3DERR_DEVICELOST, falls through to the sleep and returns that error.
  if (hr == D3D_OK || hr == D3DERR_DEVICENOTRESET) {
    D3DPRESENT_PARAMETERS pp = MakePresentParameters();
    hr = mDevice->Reset(&pp);
    if (SUCCEEDED(hr)) {
      mResetPending = false;
      FinishDeviceReset();
      return D3D_OK;
    }
  }
  // The device is not ready: give the processor back to the message loop;
  // the next frame's CheckDevice tries again.
  Sleep(kResetRetrySleepMs);
  return hr;
}

void TDx9View::PrepareDeviceReset() {
  // The loader pauses first, so it takes no new work while the assets give up their device
  // resources.
  TLoader::BeginDeviceReset();
  if (TAssetManager* manager = GetAssetManager()) manager->ReleaseDeviceResources();
  // A texture the device still has bound would keep a default-pool texture
  // alive and make Reset refuse.
  if (TRenderer* renderer = TRenderer::PeekInstance()) renderer->GetDisplayHandler()->ReleaseDeviceBindings();
  // OnDeviceLost is called only for an active platform, while FinishDeviceReset calls
  // OnDeviceRestored every time.
  if (GetRenderPlatform().IsActive()) GetRenderPlatform().OnDeviceLost();
}

void TDx9View::FinishDeviceReset() {
  // The reverse of PrepareDeviceReset: the loader resumes, the platform restores device resources,
  // then the display handler sends every render state to the reset device.
  TLoader::EndDeviceReset();
  GetRenderPlatform().OnDeviceRestored();
  if (TRenderer* renderer = TRenderer::PeekInstance()) renderer->GetDisplayHandler()->RestoreRenderStates();
}

}  // namespace VK50
