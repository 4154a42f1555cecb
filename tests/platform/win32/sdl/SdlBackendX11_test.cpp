// The backend on a real X server: what it presents is what the server holds in
// the window, and the frame changes reach the X window.
#include "platform/win32/sdl/SdlBackend.h"

#include "RecordingSink.h"
#include "tests/common/XvfbServer.h"

#include <gtest/gtest.h>

#include <SDL2/SDL_syswm.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace win32sdl {
namespace {

using sdltest::RecordingSink;
using sdltest::XvfbServer;

const HWND kHost = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000));
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

class SdlBackendX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XvfbServer::Available()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(mServer.Start(kScreenWidth, kScreenHeight)) << mServer.error();
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // The software renderer reaching the window through plain X requests: a GL
    // renderer, or GL under SDL's window surface, would load Mesa's JIT into a
    // sanitized run without testing more of ours.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    mDisplay = XOpenDisplay(mServer.display().c_str());
    ASSERT_NE(mDisplay, nullptr);

    mBackend.Attach(mSink);
    const RECT outer{0, 0, 1024, 768};
    const RECT client{3, 26, 1021, 765};
    ASSERT_TRUE(mBackend.CreateNativeWindow(kHost, outer, client, Win32FrameKind::Captioned, "Hollowmere"));
    mWindow = mBackend.NativeWindow(kHost);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(mWindow, &info)) << SDL_GetError();
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    mXWindow = info.info.x11.window;
  }

  void TearDown() override {
    if (mDisplay) XCloseDisplay(mDisplay);
  }

  void Place(Win32FrameKind frame, const RECT& client) {
    mBackend.SetFrame(kHost, frame, client, client, frame == Win32FrameKind::Borderless);
    mBackend.SetVisible(kHost, true);
    mBackend.SetForeground(kHost);
  }

  XWindowAttributes Attributes() {
    XWindowAttributes attributes{};
    XSync(mDisplay, False);
    XGetWindowAttributes(mDisplay, mXWindow, &attributes);
    return attributes;
  }

  // The window's pixels as the X server holds them, 0x00RRGGBB.
  std::vector<std::uint32_t> ServerPixels(int width, int height) {
    XSync(mDisplay, False);
    std::vector<std::uint32_t> pixels;
    XImage* image = XGetImage(mDisplay, mXWindow, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col)
        pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, col, row)) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
  }

  static void WriteImage(const char* name, const std::vector<std::uint32_t>& pixels, int width, int height) {
    FILE* f = std::fopen(name, "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    for (std::uint32_t p : pixels) {
      const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                    static_cast<unsigned char>(p)};
      std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
  }

  XvfbServer mServer;  // declared first: outlives the backend's X connection
  RecordingSink mSink;
  SdlBackend mBackend;
  SDL_Window* mWindow = nullptr;
  Display* mDisplay = nullptr;
  ::Window mXWindow = 0;
};

TEST_F(SdlBackendX11Test, PresentedFrameIsWhatTheServerShows) {
  constexpr int kWidth = 64, kHeight = 48, kPitch = 70;
  Place(Win32FrameKind::Captioned, RECT{40, 30, 40 + kWidth, 30 + kHeight});

  // A gradient with alpha that must not show, rows further apart than wide.
  std::vector<std::uint32_t> frame(static_cast<size_t>(kPitch) * kHeight, 0xFFFFFFFF);
  std::vector<std::uint32_t> expected;
  for (int row = 0; row < kHeight; ++row) {
    for (int col = 0; col < kWidth; ++col) {
      const std::uint32_t rgb = (static_cast<std::uint32_t>(col * 4) << 16) | (static_cast<std::uint32_t>(row * 5) << 8) |
                                static_cast<std::uint32_t>((col + row) & 0xFF);
      frame[static_cast<size_t>(row) * kPitch + col] = (static_cast<std::uint32_t>(col * 3) << 24) | rgb;
      expected.push_back(rgb);
    }
  }
  mBackend.Present(kHost, frame.data(), kWidth, kHeight, kPitch);
  const std::vector<std::uint32_t> actual = ServerPixels(kWidth, kHeight);
  if (actual != expected) {
    WriteImage("x11_present_expected.ppm", expected, kWidth, kHeight);
    WriteImage("x11_present_actual.ppm", actual, kWidth, kHeight);
  }
  EXPECT_EQ(actual, expected);  // exact: same size, so no filtering
}

// A frame that differs from the shown one in some rows reaches the server
// through those rows alone; a frame of another size is refused (the caller
// then presents it whole).
TEST_F(SdlBackendX11Test, ChangedRowsReachTheServerAndTheRestStays) {
  constexpr int kWidth = 64, kHeight = 48;
  Place(Win32FrameKind::Captioned, RECT{40, 30, 40 + kWidth, 30 + kHeight});
  std::vector<std::uint32_t> frame(static_cast<size_t>(kWidth) * kHeight);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
  const Win32Rows rows[] = {{10, 20}, {30, 35}};
  EXPECT_FALSE(mBackend.PresentChangedRows(kHost, frame.data(), kWidth, kHeight, kWidth, rows, 2));  // nothing shown yet
  mBackend.Present(kHost, frame.data(), kWidth, kHeight, kWidth);

  std::vector<std::uint32_t> next = frame;
  for (const Win32Rows& r : rows)
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = 0; x < kWidth; ++x) next[static_cast<size_t>(y) * kWidth + x] ^= 0x00FFFFFFu;
  // The buffer outside the rows holds something else: only the rows may be read.
  std::vector<std::uint32_t> handed = next;
  for (int y = 0; y < kHeight; ++y)
    if (!(y >= 10 && y < 20) && !(y >= 30 && y < 35))
      std::fill_n(handed.begin() + static_cast<std::ptrdiff_t>(y) * kWidth, kWidth, 0xFF123456u);
  ASSERT_TRUE(mBackend.PresentChangedRows(kHost, handed.data(), kWidth, kHeight, kWidth, rows, 2));
  std::vector<std::uint32_t> expected;
  for (std::uint32_t p : next) expected.push_back(p & 0xFFFFFF);
  EXPECT_EQ(ServerPixels(kWidth, kHeight), expected);

  EXPECT_FALSE(mBackend.PresentChangedRows(kHost, next.data(), kWidth, kHeight - 1, kWidth, rows, 2));
}

TEST_F(SdlBackendX11Test, FullScreenAndWindowedReachTheXWindow) {
  const Win32DisplayInfo display = mBackend.QueryDisplay();
  EXPECT_EQ(display.screenWidth, kScreenWidth);
  EXPECT_EQ(display.screenHeight, kScreenHeight);
  EXPECT_EQ(Attributes().map_state, IsUnmapped);  // hidden until the first display mode

  Place(Win32FrameKind::Borderless, RECT{0, 0, kScreenWidth, kScreenHeight});
  XWindowAttributes attributes = Attributes();
  EXPECT_EQ(attributes.width, kScreenWidth);
  EXPECT_EQ(attributes.height, kScreenHeight);
  EXPECT_EQ(attributes.map_state, IsViewable);
  EXPECT_TRUE(SDL_GetWindowFlags(mWindow) & SDL_WINDOW_BORDERLESS);
  EXPECT_TRUE(SDL_GetWindowFlags(mWindow) & SDL_WINDOW_ALWAYS_ON_TOP);

  // The engine's 1024x768 back buffer scaled over the whole screen.
  std::vector<std::uint32_t> frame(1024 * 768, 0x00C08040);
  mBackend.Present(kHost, frame.data(), 1024, 768, 1024);
  const std::vector<std::uint32_t> pixels = ServerPixels(kScreenWidth, kScreenHeight);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kScreenWidth) * kScreenHeight);
  EXPECT_EQ(pixels.front(), 0xC08040u);
  EXPECT_EQ(pixels[static_cast<size_t>(kScreenHeight / 2) * kScreenWidth + kScreenWidth / 2], 0xC08040u);
  EXPECT_EQ(pixels.back(), 0xC08040u);

  Place(Win32FrameKind::Captioned, RECT{240, 212, 1040, 812});
  attributes = Attributes();
  EXPECT_EQ(attributes.width, 800);
  EXPECT_EQ(attributes.height, 600);
  EXPECT_FALSE(SDL_GetWindowFlags(mWindow) & SDL_WINDOW_BORDERLESS);
  EXPECT_FALSE(SDL_GetWindowFlags(mWindow) & SDL_WINDOW_ALWAYS_ON_TOP);
}

TEST_F(SdlBackendX11Test, CursorsAndClipboardGoThroughTheServer) {
  Place(Win32FrameKind::Captioned, RECT{40, 30, 360, 270});
  mBackend.SetCursorShape(Win32CursorShape::Hand);
  SDL_Cursor* hand = SDL_GetCursor();
  mBackend.SetCursorShape(Win32CursorShape::Arrow);
  SDL_Cursor* arrow = SDL_GetCursor();
  EXPECT_NE(hand, arrow);
  mBackend.SetCursorShape(Win32CursorShape::Help);  // SDL2 has no help shape
  EXPECT_EQ(SDL_GetCursor(), arrow);
  mBackend.SetCursorVisible(false);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  mBackend.SetCursorVisible(true);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

  ASSERT_TRUE(mBackend.SetClipboardText("Caf\xC3\xA9"));
  std::string text;
  ASSERT_TRUE(mBackend.GetClipboardText(text));
  EXPECT_EQ(text, "Caf\xC3\xA9");
}

}  // namespace
}  // namespace win32sdl
