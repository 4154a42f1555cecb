// Device creation, scene rules, forced failures, device loss and Reset.
#include <functional>

#include <gtest/gtest.h>

#include "D3dTestSupport.h"

namespace {

using d3d9test::FailingCall;
using d3d9testing::TestDevice;

// An 8x8 windowed device with depth; the fields left at zero are the
// device's to choose.
D3DPRESENT_PARAMETERS MinimalParams() {
  // Zero-initialised, so BackBufferFormat and BackBufferCount start at zero and the device's
  // written-back choices for them can be checked.
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 8;
  pp.BackBufferHeight = 8;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  return pp;
}

TEST(D3d9Device, CapsFollowTheHardwareTransformOptionAndGateHardwareProcessing) {
  d3d9test::ResetTestOptions();
  // An SDK version of 31 is refused with a null pointer rather than a half-made object.
  ASSERT_EQ(Direct3DCreate9(31), nullptr);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DCAPS9 caps{};
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DDEVCAPS_HWTRANSFORMANDLIGHT);

  // With this option off, the caps report no HWTRANSFORMANDLIGHT bit, and CreateDevice then
  // refuses the behaviour flags that need it.
  d3d9test::SetHardwareTransformAndLight(false);
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);

  D3DPRESENT_PARAMETERS pp = MinimalParams();
  IDirect3DDevice9* device = nullptr;
  // Flags 0x44 are refused once the caps lack the bit, and the output pointer stays null; 0x24 is
  // accepted, and GetBehaviorFlags returns it exactly as given.
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x44, &pp, &device), D3DERR_INVALIDCALL);
  EXPECT_EQ(device, nullptr);
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x24, &pp, &device), D3D_OK);
  EXPECT_EQ(d3d9test::GetBehaviorFlags(device), 0x24u);
  // Fields left at zero are written back with what the device chose.
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_A8R8G8B8);
  EXPECT_EQ(pp.BackBufferCount, 1u);
  device->Release();
  d3d->Release();
  // Restores the option, so later tests in the same run see the hardware transform bit again.
  d3d9test::ResetTestOptions();
}

TEST(D3d9Device, RefusesPresentParametersItCannotHonour) {
  d3d9test::ResetTestOptions();
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  struct Case {
    const char* name;
    // Each case changes one field of an otherwise valid MinimalParams copy, so the refusal can
    // only come from that field.
    std::function<void(D3DPRESENT_PARAMETERS&)> change;
  };
  const Case cases[] = {
      {"zero size without a window", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferWidth = 0; }},
      {"16-bit depth", [](D3DPRESENT_PARAMETERS& p) { p.AutoDepthStencilFormat = static_cast<D3DFORMAT>(80); }},
      {"two back buffers", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferCount = 2; }},
      {"multisampling", [](D3DPRESENT_PARAMETERS& p) { p.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(2); }},
  };
  for (const Case& c : cases) {
    D3DPRESENT_PARAMETERS pp = MinimalParams();
    c.change(pp);
    IDirect3DDevice9* device = nullptr;
    // No window is passed, so a zero width has no client area to be taken from and must be
    // refused.
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x44, &pp, &device), D3DERR_INVALIDCALL) << c.name;
    // Released only if a refused call still produced a device, so that a case that wrongly
    // succeeds does not leak.
    if (device) device->Release();
  }
  d3d->Release();
}

TEST(D3d9Device, SceneRules) {
  TestDevice device;
  // EndScene with no open scene is refused.
  EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL) << "nested BeginScene";
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL) << "Present inside a scene";
  ASSERT_EQ(device->EndScene(), D3D_OK);
  // Scenes do not nest, so one EndScene closes the scene and a second is refused.
  EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);

  // Drawing outside a scene fails and leaves the back buffer alone; Clear is
  // allowed anywhere.
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0), D3D_OK);
  d3d9testing::Setup2d(device.get(), 16, 16);
  const auto quad = d3d9testing::Quad(0, 0, 16, 16, 0xffffffff);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof quad[0]), D3DERR_INVALIDCALL);
  // Pixel (8,8) still holds the clear colour, so the refused draw wrote nothing.
  EXPECT_EQ(d3d9test::ReadBackBuffer(device.get()).At(8, 8), 0xff000000u);

  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof quad[0]), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(d3d9test::ReadBackBuffer(device.get()).At(8, 8), 0xffffffffu);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // Counts successful presents only: the Present refused inside the scene left it at zero, so this
  // one makes it 1.
  EXPECT_EQ(d3d9test::GetPresentCount(device.get()), 1);
}

TEST(D3d9Device, ForcedFailuresFailOnceAndChangeNothing) {
  struct Case {
    FailingCall call;
    // Runs the call once on the device; answers whether it succeeded.
    std::function<bool(IDirect3DDevice9*)> run;
  };
  const Case cases[] = {
      {FailingCall::CreateTexture,
       [](IDirect3DDevice9* d) {
         IDirect3DTexture9* t = nullptr;
         const bool ok = SUCCEEDED(d->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr));
         // A success must hand back a texture, and a failure must leave t null.
         EXPECT_EQ(ok, t != nullptr);
         if (t) t->Release();
         return ok;
       }},
      {FailingCall::CreateOffscreenPlainSurface,
       [](IDirect3DDevice9* d) {
         IDirect3DSurface9* s = nullptr;
         const bool ok = SUCCEEDED(d->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &s, nullptr));
         if (s) s->Release();
         return ok;
       }},
      {FailingCall::SetRenderTarget,
       [](IDirect3DDevice9* d) {
         IDirect3DTexture9* t = nullptr;
         EXPECT_EQ(d->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr),
                   D3D_OK);
         IDirect3DSurface9* level = nullptr;
         t->GetSurfaceLevel(0, &level);
         IDirect3DSurface9* backBuffer = nullptr;
         d->GetRenderTarget(0, &backBuffer);
         const bool ok = SUCCEEDED(d->SetRenderTarget(0, level));
         IDirect3DSurface9* bound = nullptr;
         d->GetRenderTarget(0, &bound);
         // A failed bind leaves the old target in place.
         EXPECT_EQ(bound, ok ? level : backBuffer);
         // The back buffer is rebound whether or not the bind succeeded, so each run starts with
         // the same target.
         d->SetRenderTarget(0, backBuffer);
         bound->Release();
         backBuffer->Release();
         level->Release();
         t->Release();
         return ok;
       }},
      {FailingCall::BeginScene,
       [](IDirect3DDevice9* d) {
         const bool ok = SUCCEEDED(d->BeginScene());
         // The scene is closed after a success, so the second run's BeginScene is not refused as
         // nested.
         if (ok) d->EndScene();
         return ok;
       }},
  };
  for (const Case& c : cases) {
    TestDevice device;
    // Exactly one call of this kind is made to fail: the first run fails and the second, on the
    // same device, succeeds, so the failure left no state behind.
    d3d9test::FailNextCalls(c.call, 1);
    EXPECT_FALSE(c.run(device.get())) << static_cast<int>(c.call);
    EXPECT_TRUE(c.run(device.get())) << static_cast<int>(c.call);
  }
}

TEST(D3d9Device, ForcedFailuresOfCreation) {
  d3d9test::ResetTestOptions();
  d3d9test::FailNextCalls(FailingCall::Direct3DCreate9, 1);
  EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);

  // The reference device only supplies a valid 8x8 parameter set for the CreateDevice calls below.
  TestDevice reference;
  D3DPRESENT_PARAMETERS pp = reference.Params(8, 8);
  d3d9test::FailNextCalls(FailingCall::CreateDevice, 1);
  IDirect3DDevice9* device = nullptr;
  // Any failure code is accepted here, but the output pointer must stay null.
  EXPECT_TRUE(FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x44, &pp, &device)));
  EXPECT_EQ(device, nullptr);
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x44, &pp, &device), D3D_OK);
  device->Release();
  d3d->Release();
}

TEST(D3d9Device, LostDeviceSequence) {
  TestDevice device;
  D3DPRESENT_PARAMETERS pp = device.Params(16, 16);
  // From here on, Present, TestCooperativeLevel and Reset report DEVICELOST until the simulated
  // loss is used up.
  d3d9test::SimulateDeviceLoss(device.get(), 3);

  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->Reset(&pp), D3DERR_DEVICELOST) << "still lost: Reset must wait";
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  // The lost calls are used up: the device can now be reset, not used.
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Once the device is waiting for a reset, Present still reports DEVICELOST, and no present is
  // counted.
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(d3d9test::GetPresentCount(device.get()), 0);

  // Reset is accepted only now that TestCooperativeLevel reports DEVICENOTRESET, and afterwards
  // the device is usable again.
  ASSERT_EQ(device->Reset(&pp), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST(D3d9Device, ResetIsRefusedWhileDefaultPoolResourcesLive) {
  TestDevice device;
  D3DPRESENT_PARAMETERS pp = device.Params(32, 24);

  IDirect3DTexture9* managed = nullptr;
  ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
  // Known texels go into the managed texture so that they can be compared after the Reset.
  d3d9testing::Fill(managed, {1, 2, 3, 4}, 2, 2);

  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  // A default-pool render target that the caller still holds blocks Reset.
  EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL) << "render target alive";
  target->Release();

  IDirect3DTexture9* dynamic = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dynamic, nullptr),
            D3D_OK);
  EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL) << "dynamic texture alive";
  // Bound to the device but released by the caller: no longer alive for Reset.
  ASSERT_EQ(device->SetTexture(0, dynamic), D3D_OK);
  dynamic->Release();

  IDirect3DSurface9* backBuffer = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), D3D_OK);
  // The reference returned by GetRenderTarget counts as a live hold on the back buffer, so Reset
  // is refused until it is released.
  EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL) << "back buffer held";

  // A render target released while bound comes back alive through
  // GetRenderTarget.
  ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
  ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
  // Both of the caller's references are dropped while the level stays bound as the render target.
  level->Release();
  target->Release();
  IDirect3DSurface9* again = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &again), D3D_OK);
  EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL) << "render target handed out again";
  // The back buffer is rebound and every outstanding reference released, so nothing in the default
  // pool is left held and the next Reset can succeed.
  ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
  again->Release();
  backBuffer->Release();

  // The cull mode is moved off its default so that the Reset can be seen to put D3DCULL_CCW back.
  ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  ASSERT_EQ(device->Reset(&pp), D3D_OK);

  // New size, every state back at its default, managed contents kept.
  D3DVIEWPORT9 vp{};
  ASSERT_EQ(device->GetViewport(&vp), D3D_OK);
  // The viewport now matches the new 32x24 back buffer rather than the old size.
  EXPECT_EQ(vp.Width, 32u);
  EXPECT_EQ(vp.Height, 24u);
  DWORD cull = 0;
  ASSERT_EQ(device->GetRenderState(D3DRS_CULLMODE, &cull), D3D_OK);
  EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW));
  const d3d9test::Pixels back = d3d9test::ReadBackBuffer(device.get());
  EXPECT_EQ(back.width, 32);
  EXPECT_EQ(back.height, 24);
  // The managed texture survives the Reset with its texels unchanged.
  EXPECT_EQ(d3d9test::ReadTexture(managed).data, (std::vector<std::uint32_t>{1, 2, 3, 4}));
  managed->Release();
}

}  // namespace
