// Pools, lock rules, render-target read-back and update, and lifetimes.
#include <climits>

#include <gtest/gtest.h>

#include "D3dTestSupport.h"

namespace {

using d3d9testing::TestDevice;

IDirect3DTexture9* MakeTexture(IDirect3DDevice9* device, UINT w, UINT h, DWORD usage, D3DPOOL pool) {
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(device->CreateTexture(w, h, 1, usage, D3DFMT_A8R8G8B8, pool, &t, nullptr), D3D_OK);
  return t;
}

IDirect3DSurface9* MakeSysmem(IDirect3DDevice9* device, UINT w, UINT h) {
  IDirect3DSurface9* s = nullptr;
  EXPECT_EQ(device->CreateOffscreenPlainSurface(w, h, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &s, nullptr), D3D_OK);
  return s;
}

TEST(D3d9Resources, CreationRefusesWhatTheDeviceDoesNotOffer) {
  TestDevice device;
  struct Case {
    const char* name;
    UINT w, h, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
  };
  const Case cases[] = {
      {"zero width", 0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
      {"mip chain", 4, 4, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
      {"other format", 4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED},
      {"managed render target", 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
      {"managed dynamic", 4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
      {"dynamic render target", 4, 4, 1, D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT},
      {"too large", 8192, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
  };
  for (const Case& c : cases) {
    IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(device->CreateTexture(c.w, c.h, c.levels, c.usage, c.format, c.pool, &t, nullptr), D3DERR_INVALIDCALL)
        << c.name;
    EXPECT_EQ(t, nullptr) << c.name;
  }
  IDirect3DSurface9* s = nullptr;
  EXPECT_EQ(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &s, nullptr),
            D3DERR_INVALIDCALL);
}

TEST(D3d9Resources, LockRules) {
  TestDevice device;
  const RECT outside{2, 2, 9, 4};
  const RECT empty{2, 2, 2, 4};
  struct Case {
    const char* name;
    DWORD usage;
    D3DPOOL pool;
    DWORD flags;
    const RECT* rect;
    HRESULT expected;
  };
  const Case cases[] = {
      {"managed", 0, D3DPOOL_MANAGED, 0, nullptr, D3D_OK},
      {"managed read-only", 0, D3DPOOL_MANAGED, D3DLOCK_READONLY, nullptr, D3D_OK},
      {"managed discard", 0, D3DPOOL_MANAGED, D3DLOCK_DISCARD, nullptr, D3DERR_INVALIDCALL},
      {"dynamic discard", D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, D3DLOCK_DISCARD, nullptr, D3D_OK},
      {"dynamic read-only discard", D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, D3DLOCK_READONLY | D3DLOCK_DISCARD, nullptr,
       D3DERR_INVALIDCALL},
      {"system memory", 0, D3DPOOL_SYSTEMMEM, 0, nullptr, D3D_OK},
      {"render target", D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, 0, nullptr, D3DERR_INVALIDCALL},
      {"render target read-only", D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, D3DLOCK_READONLY, nullptr,
       D3DERR_INVALIDCALL},
      {"plain default pool", 0, D3DPOOL_DEFAULT, 0, nullptr, D3DERR_INVALIDCALL},
      {"rectangle past the edge", 0, D3DPOOL_MANAGED, 0, &outside, D3DERR_INVALIDCALL},
      {"empty rectangle", 0, D3DPOOL_MANAGED, 0, &empty, D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    IDirect3DTexture9* t = MakeTexture(device.get(), 8, 8, c.usage, c.pool);
    ASSERT_NE(t, nullptr) << c.name;
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(t->LockRect(0, &lr, c.rect, c.flags), c.expected) << c.name;
    if (c.expected == D3D_OK) {
      EXPECT_NE(lr.pBits, nullptr) << c.name;
      EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL) << c.name << ": locked twice";
      EXPECT_EQ(t->UnlockRect(0), D3D_OK) << c.name;
    }
    EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL) << c.name << ": unlock without lock";
    t->Release();
  }

  // The back buffer is not lockable either, and there is only level 0.
  IDirect3DSurface9* backBuffer = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), D3D_OK);
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(backBuffer->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);
  backBuffer->Release();
  IDirect3DTexture9* t = MakeTexture(device.get(), 4, 4, 0, D3DPOOL_MANAGED);
  EXPECT_EQ(t->LockRect(1, &lr, nullptr, 0), D3DERR_INVALIDCALL);
  t->Release();
}

TEST(D3d9Resources, SubRectangleLockUsesTheFullRowPitch) {
  TestDevice device;
  d3d9test::SetTexturePitchPadding(3);
  IDirect3DTexture9* t = MakeTexture(device.get(), 6, 5, 0, D3DPOOL_MANAGED);
  d3d9testing::Fill(t, std::vector<std::uint32_t>(30, 0x11111111u), 6, 5);

  const RECT rect{1, 2, 4, 4};
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(t->LockRect(0, &lr, &rect, 0), D3D_OK);
  EXPECT_EQ(lr.Pitch, (6 + 3) * 4) << "pitch is wider than width x 4";
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      reinterpret_cast<std::uint32_t*>(static_cast<char*>(lr.pBits) + y * lr.Pitch)[x] = 0xff000000u | (y * 16 + x);
  ASSERT_EQ(t->UnlockRect(0), D3D_OK);

  const d3d9test::Pixels p = d3d9test::ReadTexture(t);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x < 4 && y >= 2 && y < 4;
      const std::uint32_t expected = inside ? 0xff000000u | ((y - 2) * 16 + (x - 1)) : 0x11111111u;
      EXPECT_EQ(p.At(x, y), expected) << x << "," << y;
    }
  t->Release();
}

TEST(D3d9Resources, ReadOnlyLockShowsThePixelsButKeepsWritesOut) {
  TestDevice device;
  IDirect3DTexture9* t = MakeTexture(device.get(), 2, 2, 0, D3DPOOL_MANAGED);
  d3d9testing::Fill(t, {10, 20, 30, 40}, 2, 2);
  const RECT rect{1, 0, 2, 2};
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(t->LockRect(0, &lr, &rect, D3DLOCK_READONLY), D3D_OK);
  auto* row0 = static_cast<std::uint32_t*>(lr.pBits);
  auto* row1 = reinterpret_cast<std::uint32_t*>(static_cast<char*>(lr.pBits) + lr.Pitch);
  EXPECT_EQ(row0[0], 20u);
  EXPECT_EQ(row1[0], 40u);
  row0[0] = 99;
  ASSERT_EQ(t->UnlockRect(0), D3D_OK);
  EXPECT_EQ(d3d9test::ReadTexture(t).data, (std::vector<std::uint32_t>{10, 20, 30, 40}));
  t->Release();
}

TEST(D3d9Resources, RenderTargetReadBackAndUpdate) {
  TestDevice device;
  IDirect3DTexture9* target = MakeTexture(device.get(), 4, 3, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
  IDirect3DSurface9* backBuffer = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), D3D_OK);

  ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
  const D3DRECT corner{0, 0, 2, 1};
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff0000ffu, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->Clear(1, &corner, D3DCLEAR_TARGET, 0xffff0000u, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);

  // Read back through a system-memory copy, as the texture data does.
  d3d9test::SetTexturePitchPadding(5);
  IDirect3DSurface9* copy = MakeSysmem(device.get(), 4, 3);
  ASSERT_EQ(device->GetRenderTargetData(level, copy), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(lr.Pitch, (4 + 5) * 4);
  EXPECT_EQ(static_cast<std::uint32_t*>(lr.pBits)[1], 0xffff0000u);
  EXPECT_EQ(static_cast<std::uint32_t*>(lr.pBits)[2], 0xff0000ffu);
  ASSERT_EQ(copy->UnlockRect(), D3D_OK);

  // Write into the copy and push it back into the render target.
  ASSERT_EQ(copy->LockRect(&lr, nullptr, 0), D3D_OK);
  reinterpret_cast<std::uint32_t*>(static_cast<char*>(lr.pBits) + 2 * lr.Pitch)[3] = 0xff00ff00u;
  EXPECT_EQ(device->UpdateSurface(copy, nullptr, level, nullptr), D3DERR_INVALIDCALL) << "source still locked";
  ASSERT_EQ(copy->UnlockRect(), D3D_OK);
  ASSERT_EQ(device->UpdateSurface(copy, nullptr, level, nullptr), D3D_OK);
  const d3d9test::Pixels p = d3d9test::ReadTexture(target);
  EXPECT_EQ(p.At(3, 2), 0xff00ff00u);
  EXPECT_EQ(p.At(0, 0), 0xffff0000u);
  EXPECT_EQ(p.At(3, 0), 0xff0000ffu);

  // A sub-rectangle to a point.
  const RECT part{3, 2, 4, 3};
  const POINT at{0, 1};
  ASSERT_EQ(device->UpdateSurface(copy, &part, level, &at), D3D_OK);
  EXPECT_EQ(d3d9test::ReadTexture(target).At(0, 1), 0xff00ff00u);

  // The back buffer reads back the same way.
  IDirect3DSurface9* screen = MakeSysmem(device.get(), 16, 16);
  EXPECT_EQ(device->GetRenderTargetData(backBuffer, screen), D3D_OK);

  screen->Release();
  copy->Release();
  backBuffer->Release();
  level->Release();
  target->Release();
}

TEST(D3d9Resources, CopiesRefuseWrongPoolsSizesAndRectangles) {
  TestDevice device;
  IDirect3DTexture9* target = MakeTexture(device.get(), 4, 4, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
  IDirect3DTexture9* managed = MakeTexture(device.get(), 4, 4, 0, D3DPOOL_MANAGED);
  IDirect3DSurface9* rt = nullptr;
  IDirect3DSurface9* managedLevel = nullptr;
  target->GetSurfaceLevel(0, &rt);
  managed->GetSurfaceLevel(0, &managedLevel);
  IDirect3DSurface9* sys = MakeSysmem(device.get(), 4, 4);
  IDirect3DSurface9* small = MakeSysmem(device.get(), 2, 4);

  EXPECT_EQ(device->GetRenderTargetData(managedLevel, sys), D3DERR_INVALIDCALL) << "source is no render target";
  EXPECT_EQ(device->GetRenderTargetData(rt, small), D3DERR_INVALIDCALL) << "size differs";
  EXPECT_EQ(device->GetRenderTargetData(rt, managedLevel), D3DERR_INVALIDCALL) << "destination not system memory";
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(sys->LockRect(&lr, nullptr, 0), D3D_OK);
  EXPECT_EQ(device->GetRenderTargetData(rt, sys), D3DERR_INVALIDCALL) << "destination locked";
  ASSERT_EQ(sys->UnlockRect(), D3D_OK);

  const RECT past{2, 0, 5, 4};
  const POINT off{3, 0};
  EXPECT_EQ(device->UpdateSurface(rt, nullptr, rt, nullptr), D3DERR_INVALIDCALL) << "same surface";
  EXPECT_EQ(device->UpdateSurface(managedLevel, nullptr, rt, nullptr), D3DERR_INVALIDCALL) << "source managed";
  EXPECT_EQ(device->UpdateSurface(sys, nullptr, managedLevel, nullptr), D3DERR_INVALIDCALL) << "dest managed";
  EXPECT_EQ(device->UpdateSurface(sys, &past, rt, nullptr), D3DERR_INVALIDCALL) << "rect past the source";
  EXPECT_EQ(device->UpdateSurface(sys, nullptr, rt, &off), D3DERR_INVALIDCALL) << "block past the destination";
  // Corners far apart: the side lengths would not fit an int.
  const RECT huge{INT_MIN, 0, INT_MAX, 4};
  const RECT hugeTall{0, INT_MIN, 4, INT_MAX};
  EXPECT_EQ(device->UpdateSurface(sys, &huge, rt, nullptr), D3DERR_INVALIDCALL) << "huge rect";
  EXPECT_EQ(device->UpdateSurface(sys, &hugeTall, rt, nullptr), D3DERR_INVALIDCALL) << "huge tall rect";

  small->Release();
  sys->Release();
  managedLevel->Release();
  rt->Release();
  managed->Release();
  target->Release();
}

TEST(D3d9Resources, ObjectsOutliveTheirHoldersSafely) {
  IDirect3DTexture9* texture = nullptr;
  IDirect3DSurface9* level = nullptr;
  {
    TestDevice device;
    texture = MakeTexture(device.get(), 2, 2, 0, D3DPOOL_MANAGED);
    d3d9testing::Fill(texture, {5, 6, 7, 8}, 2, 2);
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);

    // A texture released by the caller while bound stays usable for draws.
    IDirect3DTexture9* bound = MakeTexture(device.get(), 1, 1, 0, D3DPOOL_MANAGED);
    d3d9testing::Fill(bound, {0xff123456u}, 1, 1);
    ASSERT_EQ(device->SetTexture(0, bound), D3D_OK);
    bound->Release();
    d3d9testing::Setup2d(device.get(), 16, 16);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    const auto quad = d3d9testing::Quad(0, 0, 2, 2, 0xffffffff);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof quad[0]), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(d3d9test::ReadBackBuffer(device.get()).At(1, 1), 0xff123456u);
  }
  // The device is gone; the texture and its level are still whole.
  texture->Release();
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 2u);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(d3d9test::ReadSurface(level).data, (std::vector<std::uint32_t>{5, 6, 7, 8}));
  level->Release();
}

}  // namespace
