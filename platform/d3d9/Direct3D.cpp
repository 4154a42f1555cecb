// The factory object: capabilities and device creation.
#include <atomic>

#include "platform/d3d9.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/TestOptions.h"

namespace d3d9 {
namespace {

constexpr DWORD kMaxTextureSide = 4096;

class Direct3D final : public IDirect3D9 {
 public:
  DWORD AddRef() override { return static_cast<DWORD>(mRefs.fetch_add(1, std::memory_order_relaxed) + 1); }

  DWORD Release() override {
    const int left = mRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return static_cast<DWORD>(left);
  }

  HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) override {
    if (!pCaps || Adapter != 0 || DeviceType != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    *pCaps = {};
    pCaps->DeviceType = DeviceType;
    pCaps->AdapterOrdinal = Adapter;
    pCaps->DevCaps = HasHardwareTransformAndLight() ? D3DDEVCAPS_HWTRANSFORMANDLIGHT : 0;
    pCaps->MaxTextureWidth = kMaxTextureSide;
    pCaps->MaxTextureHeight = kMaxTextureSide;
    return D3D_OK;
  }

  HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                       D3DPRESENT_PARAMETERS* pPresentationParameters,
                       IDirect3DDevice9** ppReturnedDeviceInterface) override {
    if (!ppReturnedDeviceInterface) return D3DERR_INVALIDCALL;
    *ppReturnedDeviceInterface = nullptr;
    // Exactly one vertex-processing mode, as Direct3D 9 demands; hardware
    // processing needs the capability.
    const DWORD processing = BehaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                              D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
    if (Adapter != 0 || DeviceType != D3DDEVTYPE_HAL ||
        (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
         processing != D3DCREATE_MIXED_VERTEXPROCESSING) ||
        (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !HasHardwareTransformAndLight()))
      return D3DERR_INVALIDCALL;
    if (ConsumeForcedFailure(d3d9test::FailingCall::CreateDevice)) return D3DERR_NOTAVAILABLE;
    return Device::Create(hFocusWindow, BehaviorFlags, pPresentationParameters, ppReturnedDeviceInterface);
  }

 private:
  ~Direct3D() override = default;

  std::atomic<int> mRefs{1};
};

}  // namespace
}  // namespace d3d9

IDirect3D9* Direct3DCreate9(UINT SDKVersion) {
  if (SDKVersion != D3D_SDK_VERSION) return nullptr;
  if (d3d9::ConsumeForcedFailure(d3d9test::FailingCall::Direct3DCreate9)) return nullptr;
  return new d3d9::Direct3D();
}
