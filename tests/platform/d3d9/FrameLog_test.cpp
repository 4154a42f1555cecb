// A frame that draws what the window already shows is neither drawn nor
// presented: the window keeps it and the back buffer still holds it. Any
// change to what the frame draws (a vertex, a state, a texture's pixels, a
// render target drawn again) brings the present back at once, and so does a
// frame whose pixels depend on the one before (no whole clear first). When
// only some draws change, only the rows they cover are drawn and presented,
// and the picture is the one a whole redraw gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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
    d3d9testing::ModulateTextureByDiffuse(mDevice);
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

// A larger picture for drawing in rows: a magnified bilinear background, a
// rotated translucent quad and a line over every row, two small quads that
// change, in the engine's 2D projection.
struct RowScene {
  float movingTop = 20;
  DWORD lowColor = 0xff00ff00u;
  std::uint32_t backgroundTint = 0;
};

class RowScreen {
 public:
  static constexpr int kW = 64, kH = 48;

  // `everyFrame`: a device that draws every frame whole (the reference).
  explicit RowScreen(bool everyFrame) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"RowScreenClass";
    RegisterClassExW(&wc);
    mWindow = CreateWindowExW(0, u"RowScreenClass", u"", 0x80000000u, 0, 0, kW, kH, nullptr, nullptr, nullptr,
                              nullptr);
    if (everyFrame) setenv("GAME_BENCH_EVERY_FRAME", "1", 1);
    mD3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = mWindow;
    pp.Windowed = TRUE;
    if (mD3d) mD3d->CreateDevice(0, D3DDEVTYPE_HAL, mWindow, 0x44, &pp, &mDevice);
    unsetenv("GAME_BENCH_EVERY_FRAME");
    if (mDevice) mDevice->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &mTexture, nullptr);
  }
  ~RowScreen() {
    if (mTexture) mTexture->Release();
    if (mDevice) mDevice->Release();
    if (mD3d) mD3d->Release();
    DestroyWindow(mWindow);
  }
  bool Ready() const { return mTexture != nullptr; }
  IDirect3DDevice9* Device() const { return mDevice; }

  void Draw(const RowScene& s) {
    if (s.backgroundTint != mTint || !mFilled) {
      std::vector<std::uint32_t> texels(16 * 16);
      for (int i = 0; i < 256; ++i)
        texels[i] = 0xff000000u | ((i * 37u + s.backgroundTint) & 0xffu) << 16 | ((i * 11u) & 0xffu) << 8 | (i * 3u & 0xffu);
      d3d9testing::Fill(mTexture, texels, 16, 16);
      mTint = s.backgroundTint;
      mFilled = true;
    }
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000u, 1.0f, 0);
    mDevice->BeginScene();
    d3d9testing::Setup2d(mDevice, kW, kH);
    mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d3d9testing::ModulateTextureByDiffuse(mDevice);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The background, 16 texels over 60 x 44 pixels.
    mDevice->SetTexture(0, mTexture);
    const auto background = d3d9testing::Quad(2, 2, 62, 46, 0xffffffffu);
    mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, background.data(), sizeof background[0]);
    // A translucent quad turned by 30 degrees over rows 6 to 42.
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    auto turned = d3d9testing::Quad(-12, -12, 12, 12, 0xa0ffc080u);
    for (auto& v : turned) {
      const float x = v.x, y = v.y, c = std::cos(0.5236f), sn = std::sin(0.5236f);
      v.x = 40 + x * c - y * sn;
      v.y = 24 + x * sn + y * c;
    }
    mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, turned.data(), sizeof turned[0]);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    mDevice->SetTexture(0, nullptr);
    const auto line = d3d9testing::Quad(3, 1, 50, 47, 0xffff00ffu);
    const d3d9testing::ColorVertex ends[2] = {line[0], line[2]};
    mDevice->DrawPrimitiveUP(D3DPT_LINELIST, 1, ends, sizeof ends[0]);
    const auto moving = d3d9testing::Quad(8, s.movingTop, 20, s.movingTop + 6, 0xffffffffu);
    mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, moving.data(), sizeof moving[0]);
    const auto low = d3d9testing::Quad(30, 41, 44, 45, s.lowColor);
    mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, low.data(), sizeof low[0]);
    mDevice->EndScene();
    mDevice->Present(nullptr, nullptr, nullptr, nullptr);
  }

 private:
  HWND mWindow = nullptr;
  IDirect3D9* mD3d = nullptr;
  IDirect3DDevice9* mDevice = nullptr;
  IDirect3DTexture9* mTexture = nullptr;
  std::uint32_t mTint = 0;
  bool mFilled = false;
};

class RowRedrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    d3d9test::ResetTestOptions();
    // Several bands, so that drawn rows start and stop inside them.
    d3d9test::SetRasterizerThreads(3);
  }
  void TearDown() override {
    headless::Reset();
    d3d9test::ResetTestOptions();
  }
};

TEST_F(RowRedrawTest, OnlyTheChangedRowsAreDrawnAndThePictureIsTheWholeRedraws) {
  struct Case {
    const char* name;
    std::function<void(RowScene&)> apply;
    int mostRows;  // drawn at most; kH: the whole frame
  } const cases[] = {
      {"a quad moves down two rows", [](RowScene& s) { s.movingTop = 22; }, 14},
      {"a quad moves up past its old rows and another, far below, changes colour",
       [](RowScene& s) { s.movingTop = 8, s.lowColor = 0xff0000ffu; }, 36},
      {"the background's texture changes", [](RowScene& s) { s.backgroundTint = 90; }, RowScreen::kH},
  };
  for (const Case& change : cases) {
    SCOPED_TRACE(change.name);
    RowScreen screen(false);
    ASSERT_TRUE(screen.Ready());
    RowScene scene;
    screen.Draw(scene);
    ASSERT_EQ(d3d9test::GetRedrawnRows(screen.Device()), RowScreen::kH);
    const int presents = headless::LastFrame().presents;
    change.apply(scene);
    screen.Draw(scene);
    const int drawn = d3d9test::GetRedrawnRows(screen.Device());
    EXPECT_GT(drawn, 0);
    EXPECT_LE(drawn, change.mostRows);
    EXPECT_EQ(headless::LastFrame().presents, presents + 1);
    const std::vector<std::uint32_t> picture = d3d9test::ReadBackBuffer(screen.Device()).data;
    EXPECT_EQ(headless::LastFrame().pixels, picture);

    RowScreen whole(true);
    ASSERT_TRUE(whole.Ready());
    whole.Draw(scene);
    EXPECT_EQ(d3d9test::ReadBackBuffer(whole.Device()).data, picture);
  }
}

}  // namespace
