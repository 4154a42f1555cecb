// The engine's host window through the Win32 layer with this backend behind
// it, on SDL's dummy video driver: the styles and rectangles the engine sets
// reach the SDL window, and SDL input comes out of the message loop as the
// engine's window procedure expects it.
#include "platform/win32.h"
#include "platform/win32/sdl/SdlBackend.h"

#include "RecordingSink.h"
#include "SdlEvents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace sdltest;

std::vector<std::string> g_received;

LRESULT HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_MOUSELEAVE:
      // lParam of WM_ACTIVATE names the other window: not part of the check.
      g_received.push_back(
          RecordingSink::Message("proc", message, wParam, message == WM_ACTIVATE ? 0 : lParam));
      return 0;
    case WM_CLOSE:  // the engine asks the player instead of closing
      g_received.push_back(RecordingSink::Message("proc", message, wParam, lParam));
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// The engine's loop, run until SDL has nothing left: an empty queue may still
// leave native events for the next pass, as the engine's idle frame would.
void RunMessageLoop() {
  MSG msg;
  do {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  } while (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0);
}

std::string Proc(UINT message, WPARAM wParam, LPARAM lParam) {
  return RecordingSink::Message("proc", message, wParam, lParam);
}

SDL_Window* OnlySdlWindow() {
  // The layer made exactly one window; SDL numbers windows from 1 in a process
  // that made no other.
  return SDL_GetWindowFromID(1);
}

TEST(SdlHostWindow, EngineDisplayModesAndInputThroughTheLayer) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = u"HostWindowTestClass";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND hwnd = CreateWindowExW(0, u"HostWindowTestClass", u"Hollowmere", 0x06CF0000, 0, 0, 1024, 768, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  SDL_Window* window = OnlySdlWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Hollowmere");
  RECT client{};
  GetClientRect(hwnd, &client);
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, client.right - client.left);
  EXPECT_EQ(h, client.bottom - client.top);

  // Full screen as the engine applies it: popup style, topmost at the screen size.
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(0x90000000));
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, screenWidth, screenHeight, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, screenWidth);
  EXPECT_EQ(h, screenHeight);
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN);

  // Windowed: the outer rectangle of a 640x480 client area.
  SetWindowLongW(hwnd, GWL_STYLE, 0x10CA0000);
  RECT outer{100, 80, 740, 560};
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)));
  SetWindowPos(hwnd, HWND_NOTOPMOST, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
               SWP_SHOWWINDOW);
  int x = 0, y = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_GetWindowPosition(window, &x, &y);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 80);

  RunMessageLoop();
  g_received.clear();
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
  ASSERT_TRUE(TrackMouseEvent(&track));

  std::vector<SDL_Event> events = {
      Key(SDL_KEYDOWN, SDL_SCANCODE_A, 'a', 0), Text("a"), Key(SDL_KEYUP, SDL_SCANCODE_A, 'a', 0),
      Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0),
      Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 7, 9),
      Wheel(2, SDL_MOUSEWHEEL_NORMAL, 7, 9),
      WindowEvent(SDL_WINDOWEVENT_LEAVE),
      WindowEvent(SDL_WINDOWEVENT_LEAVE),  // tracking is one-shot: no second message
      WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
      WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
      WindowEvent(SDL_WINDOWEVENT_MINIMIZED),
      WindowEvent(SDL_WINDOWEVENT_CLOSE),
  };
  for (SDL_Event& e : events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  RunMessageLoop();

  const std::vector<std::string> expected = {
      Proc(WM_KEYDOWN, 'A', 0x001E0001),
      Proc(WM_CHAR, 'a', 0x001E0001),
      Proc(WM_KEYUP, 'A', 0xC01E0001),
      Proc(WM_KEYDOWN, VK_ESCAPE, 0x00010001),
      Proc(WM_CHAR, 27, 0x00010001),  // once: the layer adds no second one
      Proc(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(7, 9)),
      Proc(WM_MOUSEWHEEL, MAKEWPARAM(MK_LBUTTON, 240), MAKELPARAM(107, 89)),
      Proc(WM_MOUSELEAVE, 0, 0),
      Proc(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0),
      Proc(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0),
      Proc(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0),
      Proc(WM_CLOSE, 0, 0),
  };
  EXPECT_EQ(g_received, expected);

  // SIGINT and SIGTERM arrive as SDL_QUIT: the window is destroyed without a
  // close request.
  g_received.clear();
  SDL_Event quit = Quit();
  ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
  RunMessageLoop();
  EXPECT_TRUE(g_received.empty());
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(OnlySdlWindow(), nullptr);
}

}  // namespace
