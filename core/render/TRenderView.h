// The render view: the engine's window-sized drawing surface. It knows the
// back-buffer size, makes the platform's texture storage objects, clears and
// presents the back buffer, and recovers from a lost device. TDx9View is the
// Direct3D 9 implementation: one windowed device on the host window, handed
// to the display handler and to the texture storage.
//
// Device reset (a size change, a failed Present or cooperative-level test):
// the loader stops taking work, every asset releases its device resources
// and, while the platform is active, sound is paused; then the device is
// reset; then the loader resumes, the platform restores the device resources
// and the display handler sends every render state again. A device that
// cannot be reset yet does not hold the program: the attempt returns, the
// reset stays pending (the loader stays paused) and CheckDevice retries it on
// the next frames with a short sleep between attempts. While a reset is
// pending, frames only retry it: the host frame skips its update and drawing
// when IsResetPending answers true (CheckDevice then also answers the error),
// and the renderer refuses BeginDraw.
//
// Rules:
// - Main thread, except AttachLoaderThread and DetachLoaderThread, which the
//   loader thread calls around its loop.
// - GetInstance answers the view installed with SetInstance, else the
//   process-wide TDx9View (made on first use, not initialised). PeekInstance
//   answers the same view without making one: null when there is none.
// - Release (or DestroyInstance) after the renderer facade is gone.
#pragma once

#include <cstdint>

#include "core/foundation/TString.h"
#include "platform/d3d9.h"

namespace VK50 {

class TTextureData;

class TRenderView {
 public:
  TRenderView() = default;
  virtual ~TRenderView() = default;
  TRenderView(const TRenderView&) = delete;
  TRenderView& operator=(const TRenderView&) = delete;

  virtual bool Init() { return false; }
  // A new texture storage object of this platform, owned by the caller.
  virtual TTextureData* CreateTextureData() { return nullptr; }
  virtual void Present() {}
  // Called by the display handler after a render target was given back.
  virtual void OnBackBufferRestored() {}
  // Tests the device (resetting a lost one) and clears the back buffer to
  // opaque black; the device's error when it is still lost.
  virtual HRESULT CheckDevice() { return D3D_OK; }
  virtual void GetSize(int& width, int& height) const {
    width = mWidth;
    height = mHeight;
  }
  virtual void SetSize(int width, int height) {
    mWidth = width;
    mHeight = height;
  }
  virtual bool AttachLoaderThread() { return true; }
  virtual void DetachLoaderThread() {}
  virtual void Release() {}
  virtual TString GetDeviceDescription() const { return TString(); }
  // True while a device reset has begun and not yet succeeded.
  virtual bool IsResetPending() const { return false; }

  static TRenderView* GetInstance();
  static TRenderView* PeekInstance();
  // Null puts the process-wide TDx9View back; the view stays the caller's.
  static void SetInstance(TRenderView* view);

 protected:
  std::int32_t mWidth = 0;
  std::int32_t mHeight = 0;
};

class TDx9View : public TRenderView {
 public:
  // Sleep between two reset attempts of one frame's retry.
  static constexpr DWORD kResetRetrySleepMs = 5;

  ~TDx9View() override;

  // The process-wide view, made (zeroed) on first use.
  static TDx9View* GetInstance();
  // Whether the process-wide view has been made.
  static bool Exists();
  // Releases and deletes the process-wide view (shutdown, tests).
  static void DestroyInstance();
  static void DeleteInstance() { DestroyInstance(); }

  // The window the device presents to; before Init. Null draws off screen.
  void SetHostWindow(HWND window) { mWindow = window; }

  bool Init() override;
  // SetHostWindow, then Init.
  bool Init(HWND window) {
    SetHostWindow(window);
    return Init();
  }
  int GetWidth() const { return mWidth; }
  int GetHeight() const { return mHeight; }
  TTextureData* CreateTextureData() override;
  void Present() override;
  HRESULT CheckDevice() override;
  void SetSize(int width, int height) override;
  void Release() override;
  TString GetDeviceDescription() const override { return mDescription; }
  bool IsResetPending() const override { return mResetPending; }

  IDirect3DDevice9* GetDevice() const { return mDevice; }

  // One attempt at the device reset (begun now unless pending already);
  // D3D_OK when the device is back.
  HRESULT ResetDevice();

 private:
  TDx9View() = default;

  D3DPRESENT_PARAMETERS MakePresentParameters() const;
  void PrepareDeviceReset();
  void FinishDeviceReset();

  IDirect3D9* mD3d = nullptr;
  IDirect3DDevice9* mDevice = nullptr;
  HWND mWindow = nullptr;
  TString mDescription;
  bool mResetPending = false;
};

// The process-wide view's device, or null.
IDirect3DDevice9* GetDx9Device();

}  // namespace VK50
