// Drawing through the device: Clear against viewport and scissor, the
// engine's half-pixel 2D projection, render targets and draw refusals.
#include <gtest/gtest.h>

#include "D3dTestSupport.h"

namespace {

using d3d9testing::TestDevice;

constexpr std::uint32_t kBlack = 0xff000000u;
constexpr std::uint32_t kRed = 0xffff0000u;
constexpr std::uint32_t kGreen = 0xff00ff00u;

// Texels that differ in every channel, so a shifted or filtered sample shows.
std::vector<std::uint32_t> Pattern(int w, int h) {
  std::vector<std::uint32_t> p;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.push_back(0xff000000u | static_cast<std::uint32_t>((x * 37 + 11) << 16 | (y * 53 + 7) << 8 | (x * 13 + y * 29)));
  return p;
}

TEST(D3d9Render, ClearHonoursViewportAndScissor) {
  TestDevice device;
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);

  const D3DVIEWPORT9 vp{4, 4, 8, 8, 0.0f, 1.0f};
  ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);

  // The scissor rectangle counts only while the scissor test is on.
  const RECT scissor{0, 0, 6, 16};
  ASSERT_EQ(device->SetScissorRect(&scissor), D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE), D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0), D3D_OK);

  const d3d9test::Pixels p = d3d9test::ReadBackBuffer(device.get());
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool inViewport = x >= 4 && x < 12 && y >= 4 && y < 12;
      const std::uint32_t expected = !inViewport ? kBlack : x < 6 ? kGreen : kRed;
      ASSERT_EQ(p.At(x, y), expected) << x << "," << y;
    }

  // Rectangles are cut by the viewport too.
  const D3DRECT rect{0, 0, 5, 5};
  ASSERT_EQ(device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE), D3D_OK);
  ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, 0xff0000ffu, 1.0f, 0), D3D_OK);
  const d3d9test::Pixels q = d3d9test::ReadBackBuffer(device.get());
  EXPECT_EQ(q.At(4, 4), 0xff0000ffu);
  EXPECT_EQ(q.At(3, 3), kBlack);
  EXPECT_EQ(q.At(5, 5), kGreen);
}

// The engine clamps each side of its clip rectangle to the target on its
// own, so a rectangle wholly off one edge arrives inverted; it must clip
// everything rather than leave the previous rectangle in force.
TEST(D3d9Render, InvertedScissorRectangleClipsEverything) {
  const RECT inverted[] = {{20, 0, 16, 16}, {0, 0, -4, 16}, {0, 9, 16, 3}};
  for (const RECT& rect : inverted) {
    TestDevice device;
    d3d9testing::Setup2d(device.get(), 16, 16);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
    const RECT wide{0, 0, 16, 16};
    ASSERT_EQ(device->SetScissorRect(&wide), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE), D3D_OK);
    ASSERT_EQ(device->SetScissorRect(&rect), D3D_OK) << rect.left << "," << rect.top;

    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    const auto quad = d3d9testing::Quad(0, 0, 16, 16, kGreen);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof quad[0]), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    const d3d9test::Pixels p = d3d9test::ReadBackBuffer(device.get());
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(p.At(x, y), kBlack) << rect.left << "," << rect.top << " at " << x << "," << y;
  }
}

TEST(D3d9Render, ClearRefusals) {
  TestDevice noDepth(8, 8, false);
  EXPECT_EQ(noDepth->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL) << "no depth buffer";
  EXPECT_EQ(noDepth->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL) << "count without rects";
  EXPECT_EQ(noDepth->Clear(0, nullptr, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL) << "nothing to clear";
  DWORD zEnable = 7;
  ASSERT_EQ(noDepth->GetRenderState(D3DRS_ZENABLE, &zEnable), D3D_OK);
  EXPECT_EQ(zEnable, static_cast<DWORD>(D3DZB_FALSE));
}

// The engine's 2D projection puts texel centres on pixel centres: a quad the
// size of its texture copies the texture exactly, point or linear.
TEST(D3d9Render, TexturedQuadThroughHalfPixelOrthoLandsOneToOne) {
  struct Case {
    const char* name;
    D3DTEXTUREFILTERTYPE filter;
    int padding;
  };
  const Case cases[] = {
      {"point", D3DTEXF_POINT, 0},
      {"linear", D3DTEXF_LINEAR, 0},
      {"linear, padded pitch", D3DTEXF_LINEAR, 5},
  };
  for (const Case& c : cases) {
    TestDevice device(16, 16);
    d3d9test::SetTexturePitchPadding(c.padding);
    const int tw = 5, th = 3, ox = 6, oy = 9;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(tw, th, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    const std::vector<std::uint32_t> texels = Pattern(tw, th);
    d3d9testing::Fill(texture, texels, tw, th);

    d3d9testing::Setup2d(device.get(), 16, 16);
    device->SetTexture(0, texture);
    d3d9testing::ModulateTextureByDiffuse(device.get());
    device->SetSamplerState(0, D3DSAMP_MINFILTER, c.filter);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, c.filter);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);

    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    const auto quad = d3d9testing::Quad(ox, oy, ox + tw, oy + th, 0xffffffffu);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof quad[0]), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);

    const d3d9test::Pixels p = d3d9test::ReadBackBuffer(device.get());
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const bool inside = x >= ox && x < ox + tw && y >= oy && y < oy + th;
        const std::uint32_t expected = inside ? texels[(y - oy) * tw + (x - ox)] : kBlack;
        ASSERT_EQ(p.At(x, y), expected) << c.name << " at " << x << "," << y;
      }
    device->SetTexture(0, nullptr);
    texture->Release();
  }
}

TEST(D3d9Render, RenderTargetBindingResetsViewportAndScissor) {
  TestDevice device(16, 16);
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
  IDirect3DSurface9* backBuffer = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), D3D_OK);

  const D3DVIEWPORT9 small{1, 1, 2, 2, 0.0f, 1.0f};
  const RECT clip{1, 1, 3, 3};
  ASSERT_EQ(device->SetViewport(&small), D3D_OK);
  ASSERT_EQ(device->SetScissorRect(&clip), D3D_OK);

  ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
  D3DVIEWPORT9 vp{};
  RECT sc{};
  ASSERT_EQ(device->GetViewport(&vp), D3D_OK);
  ASSERT_EQ(device->GetScissorRect(&sc), D3D_OK);
  EXPECT_EQ(vp.X + vp.Y, 0u);
  EXPECT_EQ(vp.Width, 8u);
  EXPECT_EQ(vp.Height, 4u);
  EXPECT_EQ(sc.right, 8);
  EXPECT_EQ(sc.bottom, 4);
  // A viewport leaving the target is refused.
  const D3DVIEWPORT9 tooWide{0, 0, 9, 4, 0.0f, 1.0f};
  EXPECT_EQ(device->SetViewport(&tooWide), D3DERR_INVALIDCALL);

  // Draw into the target, then use it as a texture on the back buffer.
  d3d9testing::Setup2d(device.get(), 8, 4);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  const auto left = d3d9testing::Quad(0, 0, 4, 4, kGreen);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, left.data(), sizeof left[0]), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  const d3d9test::Pixels drawn = d3d9test::ReadTexture(target);
  EXPECT_EQ(drawn.At(3, 3), kGreen);
  EXPECT_EQ(drawn.At(4, 0), kBlack);

  ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
  ASSERT_EQ(device->GetViewport(&vp), D3D_OK);
  EXPECT_EQ(vp.Width, 16u);
  d3d9testing::Setup2d(device.get(), 16, 16);
  device->SetTexture(0, target);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  const auto whole = d3d9testing::Quad(0, 0, 8, 4, 0xffffffffu);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, whole.data(), sizeof whole[0]), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  const d3d9test::Pixels screen = d3d9test::ReadBackBuffer(device.get());
  EXPECT_EQ(screen.At(0, 0), kGreen);
  EXPECT_EQ(screen.At(7, 3), kBlack);
  EXPECT_EQ(screen.At(8, 0), kRed);

  device->SetTexture(0, nullptr);
  backBuffer->Release();
  level->Release();
  target->Release();
}

TEST(D3d9Render, DrawRefusals) {
  TestDevice device;
  d3d9testing::Setup2d(device.get(), 16, 16);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  const auto quad = d3d9testing::Quad(0, 0, 4, 4, kGreen);
  const std::uint16_t indices[] = {0, 1, 2, 3, 4, 5};
  const std::uint32_t indices32[] = {0, 1, 2, 3, 4, 5};
  ASSERT_EQ(device->BeginScene(), D3D_OK);

  EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 6, 2, indices32, D3DFMT_INDEX32, quad.data(),
                                           sizeof quad[0]),
            D3DERR_INVALIDCALL)
      << "32-bit indices";
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), 12), D3DERR_INVALIDCALL) << "short stride";
  device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof quad[0]), D3DERR_INVALIDCALL)
      << "vertex format the device cannot read";
  device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);

  // Drawing from a texture another thread may be filling is refused.
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
  ASSERT_EQ(texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof quad[0]), D3DERR_INVALIDCALL)
      << "bound texture locked";
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
  ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);

  EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 6, 2, indices, D3DFMT_INDEX16, quad.data(),
                                           sizeof quad[0]),
            D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(d3d9test::ReadBackBuffer(device.get()).At(3, 3), kGreen);
  texture->Release();
}

// With draws recorded for worker threads, every path to the pixels sees the
// draws made before it: a read-back in the middle of a scene, a texture
// refilled after a draw that read it, a texture released while a recorded
// draw still reads it.
TEST(D3d9Render, RecordedDrawsAreFlushedBeforeTheirPixelsAreReached) {
  TestDevice device(64, 48, true, 4);
  d3d9testing::Setup2d(device.get(), 64, 48);
  IDirect3DSurface9* backBuffer = nullptr;
  IDirect3DSurface9* copy = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), D3D_OK);
  ASSERT_EQ(device->CreateOffscreenPlainSurface(64, 48, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  // Strips of 1 to 6 rows, crossing the tile rows, each a colour of its own.
  std::vector<std::uint32_t> expected(64 * 48, kBlack);
  for (int i = 0; i < 40; ++i) {
    const int x0 = (i * 7) % 50, y0 = (i * 5) % 42, x1 = x0 + 3 + i % 11, y1 = y0 + 1 + i % 6;
    const std::uint32_t color = 0xff000000u | static_cast<std::uint32_t>(i * 0x050a0f + 0x102030);
    const auto quad = d3d9testing::Quad(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                                        static_cast<float>(y1), color);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof quad[0]), D3D_OK);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) expected[static_cast<std::size_t>(y) * 64 + x] = color;
  }
  ASSERT_EQ(device->GetRenderTargetData(backBuffer, copy), D3D_OK);
  const d3d9test::Pixels mid = d3d9test::ReadSurface(copy);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(mid.At(x, y), expected[static_cast<std::size_t>(y) * 64 + x]) << x << "," << y;

  // A texture drawn from, then refilled, then drawn again: the first draw
  // keeps the first contents.
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  d3d9testing::Fill(texture, std::vector<std::uint32_t>(16, kRed), 4, 4);
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  const auto first = d3d9testing::Quad(0, 0, 4, 4, 0xffffffffu);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, first.data(), sizeof first[0]), D3D_OK);
  device->SetTexture(0, nullptr);
  d3d9testing::Fill(texture, std::vector<std::uint32_t>(16, kGreen), 4, 4);
  device->SetTexture(0, texture);
  const auto second = d3d9testing::Quad(8, 0, 12, 4, 0xffffffffu);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, second.data(), sizeof second[0]), D3D_OK);
  // Released by its holder and unbound while the last draw is still recorded.
  device->SetTexture(0, nullptr);
  texture->Release();
  ASSERT_EQ(device->EndScene(), D3D_OK);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const d3d9test::Pixels end = d3d9test::ReadBackBuffer(device.get());
  EXPECT_EQ(end.At(3, 3), kRed);
  EXPECT_EQ(end.At(8, 0), kGreen);
  EXPECT_EQ(end.At(40, 47), expected[47 * 64 + 40]);
  copy->Release();
  backBuffer->Release();
}

// A picture drawn over the whole target hides the clear under it only while
// every texel is opaque: a texel made transparent by a later fill (a lock, or
// an update from system memory) must let the clear show again, frame after
// frame.
TEST(D3d9Render, ClearShowsThroughATextureOnlyWhereItIsTransparent) {
  constexpr int kSize = 32;
  for (const bool throughUpdate : {false, true}) {
    TestDevice device(kSize, kSize, false, 4);
    d3d9testing::Setup2d(device.get(), kSize, kSize);
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* staging = nullptr;
    const D3DPOOL pool = throughUpdate ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, pool, &texture, nullptr), D3D_OK);
    if (throughUpdate) {
      ASSERT_EQ(device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging, nullptr),
                D3D_OK);
    }
    auto fill = [&](const std::vector<std::uint32_t>& texels) {
      if (!throughUpdate) return d3d9testing::Fill(texture, texels, kSize, kSize);
      D3DLOCKED_RECT locked{};
      ASSERT_EQ(staging->LockRect(&locked, nullptr, 0), D3D_OK);
      for (int y = 0; y < kSize; ++y)
        std::copy_n(texels.data() + y * kSize, kSize,
                    reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch));
      ASSERT_EQ(staging->UnlockRect(), D3D_OK);
      IDirect3DSurface9* level = nullptr;
      ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
      ASSERT_EQ(device->UpdateSurface(staging, nullptr, level, nullptr), D3D_OK);
      level->Release();
    };
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

    std::vector<std::uint32_t> texels = Pattern(kSize, kSize);
    const auto quad = d3d9testing::Quad(0, 0, kSize, kSize, 0xffffffffu);
    for (int frame = 0; frame < 3; ++frame) {
      if (frame == 1) texels[5 * kSize + 7] &= 0x00ffffffu;  // one texel transparent from now on
      fill(texels);
      device->SetTexture(0, texture);
      ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
      ASSERT_EQ(device->BeginScene(), D3D_OK);
      ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof quad[0]), D3D_OK);
      ASSERT_EQ(device->EndScene(), D3D_OK);
      device->SetTexture(0, nullptr);
      const d3d9test::Pixels p = d3d9test::ReadBackBuffer(device.get());
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
          const std::uint32_t texel = texels[static_cast<std::size_t>(y) * kSize + x];
          // Alpha 0 over red leaves red.
          const std::uint32_t expected = texel >> 24 == 0 ? kRed : texel;
          ASSERT_EQ(p.At(x, y), expected) << (throughUpdate ? "update" : "lock") << ", frame " << frame << " at "
                                          << x << "," << y;
        }
    }
    if (staging) staging->Release();
    texture->Release();
  }
}

}  // namespace

namespace {

// The lit-mesh layout (FVF 0x112, XYZ | NORMAL | TEX1): no colour of its own.
struct NormalVertex {
  float x, y, z, nx, ny, nz, u, v;
};

// Draws two rectangles of normal-bearing vertices, left over x 0..8 and right
// over x 8..16, the whole height.
void DrawNormalQuads(IDirect3DDevice9* device) {
  auto quad = [](float x0, float x1) {
    return std::vector<NormalVertex>{{x0, 0, 0.5f, 0, 0, -1, 0, 0},  {x1, 0, 0.5f, 0, 0, -1, 1, 0},
                                     {x1, 16, 0.5f, 0, 0, -1, 1, 1}, {x0, 0, 0.5f, 0, 0, -1, 0, 0},
                                     {x1, 16, 0.5f, 0, 0, -1, 1, 1}, {x0, 16, 0.5f, 0, 0, -1, 0, 1}};
  };
  ASSERT_EQ(device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  const auto left = quad(0, 8), right = quad(8, 16);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, left.data(), sizeof left[0]), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xff2040c0u), D3D_OK);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, right.data(), sizeof right[0]), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
}

}  // namespace

// The texture factor starts white and reaches the pixels through the TFACTOR
// stage argument; each draw takes the factor set when it was made, and a
// reset puts the default back.
TEST(D3d9Render, TextureFactorArgumentColoursVerticesWithoutColour) {
  TestDevice device;
  DWORD factor = 0;
  ASSERT_EQ(device->GetRenderState(D3DRS_TEXTUREFACTOR, &factor), D3D_OK);
  EXPECT_EQ(factor, 0xffffffffu);
  d3d9testing::Setup2d(device.get(), 16, 16);
  ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR), D3D_OK);
  ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR), D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
  DrawNormalQuads(device.get());
  const d3d9test::Pixels p = d3d9test::ReadBackBuffer(device.get());
  EXPECT_EQ(p.At(3, 8), 0xffffffffu);
  EXPECT_EQ(p.At(12, 8), 0xff2040c0u);

  D3DPRESENT_PARAMETERS pp = device.Params(16, 16);
  ASSERT_EQ(device->Reset(&pp), D3D_OK);
  ASSERT_EQ(device->GetRenderState(D3DRS_TEXTUREFACTOR, &factor), D3D_OK);
  EXPECT_EQ(factor, 0xffffffffu);
}
