/*
 * Tests SdlBackend on SDL's dummy video driver, with a RecordingSink standing in for the engine
 * core. The fixture attaches the sink, creates one host window keyed by a made-up HWND and drains
 * whatever creation queued. Each test then pushes SDL events and pumps the backend until SDL's
 * queue is empty. It compares the sink's record of posted and sent Win32 messages and state
 * notices such as "focus gained" with the expected list. Other tests read the SDL window's size,
 * position, flags and surface pixels back after calls to SetFrame, SetVisible and Present.
 */
#include "platform/win32/sdl/SdlBackend.h"

#include "RecordingSink.h"
#include "SdlEvents.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace win32sdl {
namespace {

using namespace sdltest;

// An arbitrary non-null handle value that the backend only uses as the key for its SDL window;
// Present to a different value must do nothing.
const HWND kHost = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000));

// Builds expected strings through the sink's own formatter, so they match what it records
// character for character.
std::string Msg(const char* how, UINT message, WPARAM wParam, LPARAM lParam) {
  return RecordingSink::Message(how, message, wParam, lParam);
}

// A backend on SDL's dummy video driver with one host window, created as the
// engine creates it: hidden, 1024x768 outside, captioned.
class SdlBackendTest : public ::testing::Test {
 protected:
  // The video driver is chosen before the window is created, so the window is made on the dummy
  // driver. Drain at the end discards the events that creation queued, so each test starts with an
  // empty record.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    mBackend.Attach(mSink);
    // The client rectangle sits 3 pixels inside the outer one on the left, right and bottom and 26
    // pixels inside at the top. The SDL window takes the client size, 1018x739.
    ASSERT_TRUE(mBackend.CreateNativeWindow(kHost, kOuter, kClient, Win32FrameKind::Captioned, "Hollowmere"));
    mWindow = mBackend.NativeWindow(kHost);
    ASSERT_NE(mWindow, nullptr);
    // Tests stamp their events with this id so the backend routes them to the host window.
    mId = SDL_GetWindowID(mWindow);
    Drain();
  }

  // Runs a single pump, which may stop after an input event, then forgets what was delivered.
  void Drain() {
    mBackend.PumpEvents();
    mSink.mCalls.clear();
  }

  // SDL_PushEvent returns 1 when the event was queued. Peeking with a null array only counts what
  // is still waiting. The returned record holds every call since the last clear, not just the ones
  // these events caused.
  std::vector<std::string> PushAndPump(std::vector<SDL_Event> events) {
    for (SDL_Event& e : events) EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    // The backend hands over input one event at a time, as the message queue
    // empties; pump until SDL has nothing left.
    do mBackend.PumpEvents();
    while (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0);
    return mSink.mCalls;
  }

  // Pixels start as zeros, so a missing or wrongly sized surface yields an all-zero frame as well
  // as a failure. The conversion writes tight ARGB8888 rows with a pitch of width*4 bytes.
  std::vector<std::uint32_t> ReadBack(int width, int height) {
    // On the dummy driver frames go to the window surface.
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
    EXPECT_EQ(SDL_GetRenderer(mWindow), nullptr);
    SDL_Surface* surface = SDL_GetWindowSurface(mWindow);
    if (!surface || surface->w != width || surface->h != height) {
      ADD_FAILURE() << "no window surface of " << width << "x" << height;
      return pixels;
    }
    EXPECT_EQ(SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                                SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4),
              0)
        << SDL_GetError();
    // The alpha is forced to opaque, so only the colour channels are compared.
    for (std::uint32_t& p : pixels) p |= 0xFF000000u;  // the window keeps no alpha worth comparing
    return pixels;
  }

  static constexpr RECT kOuter{0, 0, 1024, 768};
  static constexpr RECT kClient{3, 26, 1021, 765};
  RecordingSink mSink;
  SdlBackend mBackend;
  SDL_Window* mWindow = nullptr;
  Uint32 mId = 0;
};

// A captioned frame must not be borderless. A second CreateNativeWindow for a host that already
// has a window must fail.
TEST_F(SdlBackendTest, WindowStartsHiddenWithTheClientSizeAndTitle) {
  const Uint32 flags = SDL_GetWindowFlags(mWindow);
  EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN);
  EXPECT_FALSE(flags & SDL_WINDOW_BORDERLESS);
  int w = 0, h = 0;
  SDL_GetWindowSize(mWindow, &w, &h);
  EXPECT_EQ(w, 1018);
  EXPECT_EQ(h, 739);
  EXPECT_STREQ(SDL_GetWindowTitle(mWindow), "Hollowmere");
  // Non-ASCII UTF-8 in a title must come through byte for byte.
  mBackend.SetTitle(kHost, "Hollowmere \xE2\x80\x94 2");
  EXPECT_STREQ(SDL_GetWindowTitle(mWindow), "Hollowmere \xE2\x80\x94 2");

  mBackend.SetVisible(kHost, true);
  EXPECT_TRUE(SDL_GetWindowFlags(mWindow) & SDL_WINDOW_SHOWN);
  EXPECT_FALSE(mBackend.CreateNativeWindow(kHost, kOuter, kClient, Win32FrameKind::Captioned, "again"));
}

// Key lParams carry a repeat count of 1 and the scan code in bits 16-23, so A gives 0x001E0001.
// SDL repeat sets bit 30 (0x401E...), release sets bits 30 and 31 (0xC01E...), and Alt sets bit 29
// (0x2038...). The text event takes the lParam of the key before it. The double click carries
// client coordinates (5,6). The wheel carries MK_LBUTTON because the button is never released, and
// a screen point made of client origin (3,26) plus (5,6).
TEST_F(SdlBackendTest, QueuedSdlEventsReachTheCoreInOrder) {
  const std::vector<std::string> calls = PushAndPump({
      WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, mId),
      Key(SDL_KEYDOWN, SDL_SCANCODE_A, 'a', KMOD_LSHIFT, 0, mId),
      Text("A", mId),
      Key(SDL_KEYDOWN, SDL_SCANCODE_A, 'a', KMOD_LSHIFT, 1, mId),
      Key(SDL_KEYUP, SDL_SCANCODE_A, 'a', KMOD_LSHIFT, 0, mId),
      Key(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, 0, mId),
      Key(SDL_KEYDOWN, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT, 0, mId),
      Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 5, 6, mId),
      Wheel(-1, SDL_MOUSEWHEEL_NORMAL, 5, 6, mId),
      WindowEvent(SDL_WINDOWEVENT_LEAVE, 0, 0, mId),
      WindowEvent(SDL_WINDOWEVENT_MINIMIZED, 0, 0, mId),
      WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, 0, 0, mId),
      Quit(),
  });
  const std::vector<std::string> expected = {
      "focus gained",
      Msg("post", WM_KEYDOWN, 'A', 0x001E0001),
      Msg("post", WM_CHAR, 'A', 0x001E0001),
      Msg("post", WM_KEYDOWN, 'A', 0x401E0001),
      Msg("post", WM_KEYUP, 'A', 0xC01E0001),
      "key state 0xa4 down",
      Msg("post", WM_SYSKEYDOWN, VK_MENU, 0x20380001),
      Msg("post", WM_SYSKEYDOWN, 0x73, 0x203E0001),
      Msg("post", WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 6)),
      Msg("post", WM_MOUSEWHEEL, MAKEWPARAM(MK_LBUTTON, static_cast<WORD>(-120)), MAKELPARAM(3 + 5, 26 + 6)),
      "mouse left",
      "minimised",
      "focus lost",
      "quit",
  };
  EXPECT_EQ(calls, expected);
}

// Each signal must come out as exactly one "quit" on the next pumps. The close box instead sends
// WM_CLOSE, leaving the decision to the window procedure.
TEST_F(SdlBackendTest, InterruptAndTerminateSignalsEndTheProgramAndTheCloseBoxAsks) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    mSink.mCalls.clear();
    ASSERT_EQ(raise(signal), 0);
    EXPECT_EQ(PushAndPump({}), std::vector<std::string>{"quit"});
  }
  mSink.mCalls.clear();
  EXPECT_EQ(PushAndPump({WindowEvent(SDL_WINDOWEVENT_CLOSE, 0, 0, mId)}),
            std::vector<std::string>{Msg("send", WM_CLOSE, 0, 0)});
}

// Events are queued as focus, key, quit. The first pump delivers the focus change and the key,
// then stops. Quit is not acted on until a second pump, which comes after the posted key could be
// dispatched.
TEST_F(SdlBackendTest, OnePumpStopsAfterInputSoSentMessagesStayInOrder) {
  SDL_Event key = Key(SDL_KEYDOWN, SDL_SCANCODE_B, 'b', 0, 0, mId);
  SDL_Event focus = WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, 0, 0, mId);
  SDL_Event quit = Quit();
  for (SDL_Event* e : {&focus, &key, &quit}) ASSERT_EQ(SDL_PushEvent(e), 1);
  mBackend.PumpEvents();
  EXPECT_EQ(mSink.mCalls, (std::vector<std::string>{"focus lost", Msg("post", WM_KEYDOWN, 'B', 0x00300001)}));
  mBackend.PumpEvents();
  // The record is not cleared between the pumps, so only the last entry is checked.
  EXPECT_EQ(mSink.mCalls.back(), "quit");
}

// Once the host is destroyed, mId maps to no window. Both the key and the quit are expected to
// produce nothing.
TEST_F(SdlBackendTest, EventsOfUnknownWindowsAreDropped) {
  mBackend.DestroyNativeWindow(kHost);
  EXPECT_EQ(mBackend.NativeWindow(kHost), nullptr);
  EXPECT_TRUE(PushAndPump({Key(SDL_KEYDOWN, SDL_SCANCODE_A, 'a', 0, 0, mId), Quit()}).empty());
}

// Window id 0 routes to the host. Escape (scan 0x01) yields WM_KEYDOWN plus WM_CHAR 27 with the
// same lParam.
TEST_F(SdlBackendTest, InputWithoutAWindowGoesToTheHostWindow) {
  EXPECT_EQ(PushAndPump({Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, 0, 0)}),
            (std::vector<std::string>{Msg("post", WM_KEYDOWN, VK_ESCAPE, 0x00010001),
                                      Msg("post", WM_CHAR, 27, 0x00010001)}));
}

// Full screen passes the screen rectangle as both outer and client, so the SDL window lands at
// (0,0) at the screen size.
TEST_F(SdlBackendTest, FullScreenAndWindowedTakeTheSizesAskedFor) {
  const Win32DisplayInfo display = mBackend.QueryDisplay();
  ASSERT_GT(display.screenWidth, 0);
  ASSERT_GT(display.screenHeight, 0);
  EXPECT_LE(display.workArea.right - display.workArea.left, display.screenWidth);

  const RECT screen{0, 0, display.screenWidth, display.screenHeight};
  mBackend.SetFrame(kHost, Win32FrameKind::Borderless, screen, screen, true);
  mBackend.SetVisible(kHost, true);
  int x = -1, y = -1, w = 0, h = 0;
  SDL_GetWindowSize(mWindow, &w, &h);
  SDL_GetWindowPosition(mWindow, &x, &y);
  EXPECT_EQ(w, display.screenWidth);
  EXPECT_EQ(h, display.screenHeight);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // The dummy driver keeps no frame or stacking flags; the X11 test checks them.

  const RECT outer{97, 58, 903, 690};
  const RECT client{100, 84, 900, 684};
  // The SDL window takes the client rectangle: 800x600 at (100,84), not the outer 806x632.
  mBackend.SetFrame(kHost, Win32FrameKind::Captioned, outer, client, false);
  SDL_GetWindowSize(mWindow, &w, &h);
  SDL_GetWindowPosition(mWindow, &x, &y);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 84);

  // A move by the user keeps the frame around the client area.
  Drain();
  // The client moved from (100,84) to (200,126), a shift of (100,42). The outer rectangle shifts
  // by the same amount: 97+100, 58+42, 903+100, 690+42.
  EXPECT_EQ(PushAndPump({WindowEvent(SDL_WINDOWEVENT_MOVED, 200, 126, mId)}),
            std::vector<std::string>{"moved 197 100 1003 732"});
}

// Uses a 3x2 borderless client so the drawable and the frame match in size.
TEST_F(SdlBackendTest, PresentShowsColourScaledToTheDrawable) {
  const RECT client{0, 0, 3, 2};
  mBackend.SetFrame(kHost, Win32FrameKind::Borderless, client, client, false);
  mBackend.SetVisible(kHost, true);

  // Same size, a pitch wider than the rows, alpha that must not matter.
  const std::uint32_t frame[] = {0x00FF0000, 0x8000FF00, 0xFF0000FF, 0xDEADBEEF, 0xDEADBEEF,
                                 0x00102030, 0x7F405060, 0x01FFFFFF, 0xDEADBEEF, 0xDEADBEEF};
  // The pitch is 5 pixels, so the two 0xDEADBEEF padding words at the end of each row must never
  // show.
  mBackend.Present(kHost, frame, 3, 2, 5);
  EXPECT_EQ(ReadBack(3, 2),
            (std::vector<std::uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030, 0xFF405060, 0xFFFFFFFF}));

  // A single pixel fills the whole drawable.
  const std::uint32_t one = 0x00336699;
  // A 1x1 frame is stretched over all 6 drawable pixels.
  mBackend.Present(kHost, &one, 1, 1, 1);
  EXPECT_EQ(ReadBack(3, 2), std::vector<std::uint32_t>(6, 0xFF336699));

  // Frames the window cannot show leave it as it was.
  mBackend.Present(kHost, nullptr, 1, 1, 1);
  // A zero width, a width greater than the pitch, a null frame and an unknown host must all leave
  // the last picture in place.
  mBackend.Present(kHost, &one, 0, 1, 1);
  mBackend.Present(kHost, &one, 2, 1, 1);
  // This handle is not registered with the backend.
  mBackend.Present(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x2000)), &one, 1, 1, 1);
  EXPECT_EQ(ReadBack(3, 2), std::vector<std::uint32_t>(6, 0xFF336699));
}

// Round trips multi-byte UTF-8, including a four-byte sequence, through the clipboard unchanged.
TEST_F(SdlBackendTest, ClipboardKeepsUtf8Text) {
  ASSERT_TRUE(mBackend.SetClipboardText("Caf\xC3\xA9 \xF0\x9F\x98\x80"));
  std::string text;
  ASSERT_TRUE(mBackend.GetClipboardText(text));
  EXPECT_EQ(text, "Caf\xC3\xA9 \xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace win32sdl
