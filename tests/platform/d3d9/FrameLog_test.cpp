// A frame that draws what the window already shows is neither drawn nor
// presented: the window keeps it and the back buffer still holds it. Any
// change to what the frame draws (a vertex, a state, a texture's pixels, a
// render target drawn again) brings the present back at once, and so does a
// frame whose pixels depend on the one before (no whole clear first).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "D3dTestSupport.h"
#include "platform/win32.h"
#include "platform/win32/headless/test_api.h"

namespace {

using d3d9testing::Quad;

constexpr int kWidth = 40, kHeight = 30;

LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// What a frame draws, changed by each case.
struct Scene {
  float quadLeft = 4;
  DWORD quadColor = 0xffffffffu;
  bool blend = false;
  bool clearFirst = true;
  std::uint32_t texel = 0xff20c040u;
  std::uint32_t targetColor = 0xff4080c0u;
};

class FrameLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    d3d9test::ResetTestOptions();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"FrameLogTestClass";
    RegisterClassExW(&wc);
    // A popup window: its client area is its whole size.
    mWindow = CreateWindowExW(0, u"FrameLogTestClass", u"", 0x80000000u, 0, 0, kWidth, kHeight, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(mWindow, nullptr);
    mD3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(mD3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = mWindow;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    ASSERT_EQ(mD3d->CreateDevice(0, D3DDEVTYPE_HAL, mWindow, 0x44, &pp, &mDevice), D3D_OK);
    ASSERT_EQ(mDevice->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &mTexture, nullptr),
              D3D_OK);
    ASSERT_EQ(mDevice->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &mTarget,
                                     nullptr),
              D3D_OK);
  }

  void TearDown() override {
    if (mTarget) mTarget->Release();
    if (mTexture) mTexture->Release();
    if (mDevice) mDevice->Release();
    if (mD3d) mD3d->Release();
    DestroyWindow(mWindow);
    headless::Reset();
    d3d9test::ResetTestOptions();
  }

  // Fills the texture when its texel differs from what it holds.
  void SetTexel(std::uint32_t texel) {
    if (texel == mTexel) return;
    d3d9testing::Fill(mTexture, std::vector<std::uint32_t>(4, texel), 2, 2);
    mTexel = texel;
  }

  // One frame as the engine draws it: a whole clear, then in the scene the
  // render target drawn (when it is to change) and three quads (untextured,
  // textured, the target).
  void DrawFrame(const Scene& s) {
    SetTexel(s.texel);
    if (s.clearFirst) {
      ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000u, 1.0f, 0), D3D_OK);
    }
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    if (s.targetColor != mTargetColor) {
      IDirect3DSurface9* back = nullptr;
      IDirect3DSurface9* target = nullptr;
      ASSERT_EQ(mDevice->GetRenderTarget(0, &back), D3D_OK);
      ASSERT_EQ(mTarget->GetSurfaceLevel(0, &target), D3D_OK);
      ASSERT_EQ(mDevice->SetRenderTarget(0, target), D3D_OK);
      mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, s.targetColor, 1.0f, 0);
      ASSERT_EQ(mDevice->SetRenderTarget(0, back), D3D_OK);
      target->Release();
      back->Release();
      mTargetColor = s.targetColor;
    }

    d3d9testing::Setup2d(mDevice, kWidth, kHeight);
    mDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, s.blend ? TRUE : FALSE);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const auto draw = [&](float x0, float y0, float x1, float y1, DWORD color) {
      const auto quad = Quad(x0, y0, x1, y1, color);
      mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof quad[0]);
    };
    mDevice->SetTexture(0, nullptr);
    mDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    mDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    mDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    draw(s.quadLeft, 4, s.quadLeft + 8, 12, s.quadColor);
    mDevice->SetTexture(0, mTexture);
    draw(20, 4, 28, 12, 0xffffffffu);
    mDevice->SetTexture(0, mTarget);
    draw(20, 16, 28, 24, 0xffffffffu);
    mDevice->SetTexture(0, nullptr);
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
    ASSERT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }

  int Presents() const { return headless::LastFrame().presents; }
  std::uint32_t Pixel(int x, int y) const { return headless::LastFrame().pixels[y * kWidth + x]; }

  HWND mWindow = nullptr;
  IDirect3D9* mD3d = nullptr;
  IDirect3DDevice9* mDevice = nullptr;
  IDirect3DTexture9* mTexture = nullptr;
  IDirect3DTexture9* mTarget = nullptr;
  std::uint32_t mTexel = 0;
  std::uint32_t mTargetColor = 0;
};

TEST_F(FrameLogTest, AStillFrameIsKeptAndTheBackBufferHoldsIt) {
  const Scene scene;
  DrawFrame(scene);
  ASSERT_EQ(Presents(), 1);
  const std::vector<std::uint32_t> shown = headless::LastFrame().pixels;
  EXPECT_EQ(Pixel(5, 5), 0xffffffffu);
  EXPECT_EQ(Pixel(21, 5), 0xff20c040u);
  EXPECT_EQ(Pixel(21, 17), 0xff4080c0u);

  for (int i = 0; i < 60; ++i) DrawFrame(scene);
  EXPECT_EQ(Presents(), 1);
  EXPECT_EQ(headless::LastFrame().kept, 60);
  EXPECT_EQ(d3d9test::GetKeptFrameCount(mDevice), 60);
  EXPECT_EQ(d3d9test::GetPresentCount(mDevice), 1);
  EXPECT_EQ(d3d9test::ReadBackBuffer(mDevice).data, shown);
}

struct Change {
  const char* name;
  std::function<void(Scene&)> apply;
  // Where the change shows, and its colour there (alpha aside: blending
  // leaves its own there).
  int x, y;
  std::uint32_t pixel;
};

TEST_F(FrameLogTest, EveryChangeComesBackInTheNextPresent) {
  const std::vector<Change> changes = {
      {"a quad moves", [](Scene& s) { s.quadLeft = 2; }, 3, 5, 0xffffffffu},
      {"a quad fades", [](Scene& s) { s.blend = true, s.quadColor = 0x80ffffffu; }, 5, 5, 0xff808080u},
      {"a texture's pixels change", [](Scene& s) { s.texel = 0xffc02040u; }, 21, 5, 0xffc02040u},
      {"a render target is drawn otherwise", [](Scene& s) { s.targetColor = 0xff102030u; }, 21, 17, 0xff102030u},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    Scene scene;
    DrawFrame(scene);
    DrawFrame(scene);
    const int before = Presents();
    const int keptBefore = headless::LastFrame().kept;
    change.apply(scene);
    DrawFrame(scene);
    EXPECT_EQ(Presents(), before + 1);
    EXPECT_EQ(Pixel(change.x, change.y) & 0xffffffu, change.pixel & 0xffffffu);
    EXPECT_EQ(d3d9test::ReadBackBuffer(mDevice).data, headless::LastFrame().pixels);
    // And, still again, it is kept.
    DrawFrame(scene);
    EXPECT_EQ(Presents(), before + 1);
    EXPECT_EQ(headless::LastFrame().kept, keptBefore + 1);
  }
}

// Without a whole clear first, each frame draws over the last: the same
// calls give another picture (a translucent quad grows more opaque).
TEST_F(FrameLogTest, AFrameThatDrawsOverTheLastIsAlwaysPresented) {
  Scene scene;
  scene.clearFirst = false;
  scene.blend = true;
  scene.quadColor = 0x80ffffffu;
  DrawFrame(scene);
  const std::uint32_t first = Pixel(5, 5);
  DrawFrame(scene);
  DrawFrame(scene);
  EXPECT_EQ(Presents(), 3);
  EXPECT_NE(Pixel(5, 5), first);
}

}  // namespace
