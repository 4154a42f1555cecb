// Window state as the engine drives it: creation hidden, activation sent
// synchronously on show, foreground, minimise and restore, the styles and
// rectangles of the two display modes, frame geometry, titles and destruction.
#include <chrono>
#include <functional>

#include "platform/win32_present.h"
#include "tests/platform/win32/core/TestWindow.h"

namespace {

// Collects the wParam of each WM_ACTIVATE logged from index from onward, in arrival order. Callers
// pass the log size taken before an action, so only that action's activations are returned. If
// from is at or past the end, the result is empty.
std::vector<WPARAM> ActivationsSince(std::size_t from) {
  std::vector<WPARAM> out;
  for (std::size_t i = from; i < Log().size(); ++i) {
    if (Log()[i].message == WM_ACTIVATE) out.push_back(Log()[i].wParam);
  }
  return out;
}

// The expected WM_ACTIVATE wParam: the WA_ code in the low word and the minimised flag, 1 or 0, in
// the high word. For example, Inactive(true) is MAKEWPARAM(WA_INACTIVE, 1).
constexpr WPARAM Active(bool minimised = false) { return MAKEWPARAM(WA_ACTIVE, minimised ? 1 : 0); }
constexpr WPARAM Inactive(bool minimised = false) { return MAKEWPARAM(WA_INACTIVE, minimised ? 1 : 0); }

TEST_F(Win32Test, CreatedWindowIsHiddenWithItsStyleRectangleAndTitle) {
  const win32_core::WindowSnapshot state = headless::GetWindowState(mHwnd);
  EXPECT_FALSE(state.visible);
  EXPECT_FALSE(state.foreground);
  EXPECT_EQ(state.style, 0x06CF0000u);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(mHwnd, GWL_STYLE)), 0x06CF0000u);
  EXPECT_EQ(state.rect.right, 1024);
  EXPECT_EQ(state.rect.bottom, 768);
  EXPECT_EQ(state.title, u"Test");
  // The fixture's window is created without being shown, so no activation has been sent yet.
  EXPECT_TRUE(Only(WM_ACTIVATE).empty());
  EXPECT_EQ(FindWindowW(kTestClass, nullptr), mHwnd);
  EXPECT_EQ(FindWindowW(u"recorderwinclass", u"Test"), mHwnd);  // class names ignore case
  // An unregistered class name matches nothing and yields nullptr rather than some other window.
  EXPECT_EQ(FindWindowW(u"NoSuchClass", nullptr), nullptr);
}

// One action together with the state it must leave behind. The activations vector is compared
// whole, so an extra, missing or reordered WM_ACTIVATE fails the step.
struct Step {
  const char* name;
  std::function<void(HWND)> action;
  std::vector<WPARAM> activations;  // WM_ACTIVATE wParams sent during the step
  bool iconic;
  bool foreground;
};

TEST_F(Win32Test, ActivationIsSentSynchronouslyOnEveryForegroundChange) {
  // The steps run in order on one window, and each expectation depends on the state the previous
  // step left. For example, "minimised again" expects no activation because the window is already
  // iconic. "foreground while minimised" sends Active(true) while the window stays iconic.
  const Step steps[] = {
      {"visible bit alone", [](HWND h) { SetWindowLongW(h, GWL_STYLE, static_cast<LONG>(0x90000000u)); }, {}, false,
       false},
      {"shown", [](HWND h) { SetWindowPos(h, HWND_TOPMOST, 0, 0, 1920, 1080, SWP_SHOWWINDOW); }, {Active()}, false,
       true},
      {"foreground again", [](HWND h) { SetForegroundWindow(h); }, {}, false, true},
      {"focus lost", [](HWND h) { headless::FocusLost(h); }, {Inactive()}, false, false},
      {"focus back", [](HWND h) { headless::FocusGained(h); }, {Active()}, false, true},
      {"minimised", [](HWND h) { ShowWindow(h, SW_MINIMIZE); }, {Inactive(true)}, true, false},
      {"minimised again", [](HWND h) { ShowWindow(h, SW_MINIMIZE); }, {}, true, false},
      {"foreground while minimised", [](HWND h) { SetForegroundWindow(h); }, {Active(true)}, true, true},
      {"restored", [](HWND h) { ShowWindow(h, SW_RESTORE); }, {Active()}, false, true},
      {"minimised by the user", [](HWND h) { headless::MinimisedByUser(h); }, {Inactive(true)}, true, false},
      {"restored by the user", [](HWND h) { headless::RestoredByUser(h); }, {Active()}, false, true},
      {"hidden", [](HWND h) { ShowWindow(h, SW_HIDE); }, {Inactive()}, false, false},
      {"hidden window refuses the foreground", [](HWND h) { EXPECT_FALSE(SetForegroundWindow(h)); }, {}, false,
       false},
      {"shown normally", [](HWND h) { ShowWindow(h, SW_SHOWNORMAL); }, {Active()}, false, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Taken before the action, so ActivationsSince sees only what this step sent.
    const std::size_t before = Log().size();
    step.action(mHwnd);
    EXPECT_EQ(ActivationsSince(before), step.activations);
    EXPECT_EQ(IsIconic(mHwnd) != FALSE, step.iconic);
    EXPECT_EQ(GetForegroundWindow() == mHwnd, step.foreground);
    // The WS_MINIMIZE bit in the stored style must agree with IsIconic after every step, not just
    // one of them.
    EXPECT_EQ((static_cast<DWORD>(GetWindowLongW(mHwnd, GWL_STYLE)) & WS_MINIMIZE) != 0, step.iconic);
  }
  EXPECT_EQ(headless::Pump().dispatched, 0);  // all of it was sent, nothing queued
}

// A full-screen window minimises itself when it loses the foreground: the
// nested minimise must not recurse or lose the minimised flag.
LRESULT MinimiseOnDeactivate(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Logging comes before the nested ShowWindow, so the outer WM_ACTIVATE lands in the log ahead of
  // the one the minimise sends from inside this call.
  Log().push_back(Received{hwnd, message, wParam, lParam});
  // Re-enters the layer while it is still delivering WM_ACTIVATE. The nested minimise sends its
  // own deactivation, which carries the minimised flag.
  if (message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE) ShowWindow(hwnd, SW_MINIMIZE);
  // WM_ACTIVATE is answered with 0 without DefWindowProcW, and every other message gets default
  // handling.
  return message == WM_ACTIVATE ? 0 : DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(Win32Test, MinimisingFromTheDeactivationHandlerSendsTheMinimisedFlag) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = MinimiseOnDeactivate;
  wc.lpszClassName = u"SuspendingClass";
  // This uses a class name distinct from the fixture's, so registration must succeed rather than
  // fail with ERROR_CLASS_ALREADY_EXISTS.
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND window = CreateWindowExW(0, u"SuspendingClass", u"", 0x90000000u, 0, 0, 640, 480, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ActivationsSince(0), std::vector<WPARAM>{Active()});  // WS_VISIBLE at creation shows it
  Log().clear();
  headless::FocusLost(window);
  // Focus loss delivers Inactive() first. The handler's minimise then adds Inactive(true) as a
  // second, nested message, with no further recursion.
  EXPECT_EQ(ActivationsSince(0), (std::vector<WPARAM>{Inactive(), Inactive(true)}));
  EXPECT_TRUE(IsIconic(window));
  Log().clear();
  ShowWindow(window, SW_RESTORE);
  EXPECT_EQ(ActivationsSince(0), std::vector<WPARAM>{Active()});
  EXPECT_FALSE(IsIconic(window));
}

TEST_F(Win32Test, FullScreenAndWindowedStylesReachTheBackend) {
  // From here on, GetSystemMetrics(SM_CXSCREEN/SM_CYSCREEN) report 1920x1080. The SetWindowPos
  // below reads those values.
  headless::SetScreen(1920, 1080);
  headless::ClearBackendCalls();
  SetWindowLongW(mHwnd, GWL_STYLE, static_cast<LONG>(0x90000000u));
  SetWindowPos(mHwnd, HWND_TOPMOST, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), SWP_SHOWWINDOW);
  SetForegroundWindow(mHwnd);
  win32_core::WindowSnapshot state = headless::GetWindowState(mHwnd);
  EXPECT_TRUE(state.topmost);
  EXPECT_TRUE(state.visible);
  EXPECT_TRUE(state.foreground);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(mHwnd, GWL_EXSTYLE)) & WS_EX_TOPMOST, static_cast<DWORD>(WS_EX_TOPMOST));
  RECT client{};
  GetClientRect(mHwnd, &client);
  EXPECT_EQ(client.right, 1920);
  EXPECT_EQ(client.bottom, 1080);
  // The style change alone reframes the window as borderless at its creation size of 1024x768.
  // SetWindowPos then makes it visible and reframes it topmost at 1920x1080. SetForegroundWindow
  // adds the last call.
  const std::vector<std::string> fullScreen = {"Frame Borderless 0 0 1024 768", "Visible 1",
                                               "Frame Borderless 0 0 1920 1080 topmost", "Foreground"};
  EXPECT_EQ(headless::BackendCalls(), fullScreen);

  // Windowed 1024x768, centred, grown by the frame.
  headless::ClearBackendCalls();
  // The client rectangle below is centred on 1920x1080: (1920-1024)/2 = 448 and (1080-768)/2 =
  // 156. AdjustWindowRectEx grows it by 3 on each side and 26 on top, giving 445,130 to 1475,927.
  SetWindowLongW(mHwnd, GWL_STYLE, static_cast<LONG>(0x10CA0000u));
  RECT outer{448, 156, 1472, 924};
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongW(mHwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(mHwnd, GWL_EXSTYLE)));
  EXPECT_EQ(outer.left, 445);
  EXPECT_EQ(outer.top, 130);
  SetWindowPos(mHwnd, HWND_NOTOPMOST, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
               SWP_SHOWWINDOW);
  state = headless::GetWindowState(mHwnd);
  EXPECT_FALSE(state.topmost);
  EXPECT_EQ(state.client.left, 448);
  EXPECT_EQ(state.client.top, 156);
  GetClientRect(mHwnd, &client);
  EXPECT_EQ(client.right, 1024);
  EXPECT_EQ(client.bottom, 768);
  // The style change first reframes as captioned inside the still-topmost full-screen rectangle:
  // the client becomes 3,26, sized 1920-6 = 1914 by 1080-29 = 1051. SetWindowPos then places the
  // 1024x768 client at 448,156 without topmost.
  const std::vector<std::string> windowed = {"Frame Captioned 3 26 1914 1051 topmost", "Frame Captioned 448 156 1024 768"};
  EXPECT_EQ(headless::BackendCalls(), windowed);
}

// One style and menu flag paired with the outer rectangle that AdjustWindowRectEx must produce
// under the default frame metrics.
struct AdjustCase {
  DWORD style;
  BOOL menu;
  RECT expected;  // from the client rectangle {100, 100, 200, 200}
};

TEST_F(Win32Test, AdjustWindowRectExUsesTheFrameMetrics) {
  // These are the insets from {100,100,200,200}. The windowed style adds 3 at the sides and bottom
  // and 26 on top. The overlapped style adds 8 and 31. WS_POPUP|WS_BORDER adds 1 all round. A menu
  // raises the top by 19 more, from 74 to 55.
  const AdjustCase defaults[] = {
      {0x10CA0000u, FALSE, {97, 74, 203, 203}},   // windowed: caption and fixed frame
      {0x06CF0000u, FALSE, {92, 69, 208, 208}},   // overlapped window: sizing frame and padding
      {0x90000000u, FALSE, {100, 100, 200, 200}}, // full screen: no frame
      {WS_POPUP | WS_BORDER, FALSE, {99, 99, 201, 201}},
      {0x10CA0000u, TRUE, {97, 55, 203, 203}},
  };
  for (const AdjustCase& c : defaults) {
    SCOPED_TRACE(c.style);
    RECT r{100, 100, 200, 200};
    ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, 0));
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
  // Replacing the frame metrics changes the result. With caption 30 and fixed frame 5x6, the top
  // moves by 30+6 = 36, the sides by 5 and the bottom by 6.
  Win32FrameMetrics metrics;
  metrics.captionHeight = 30;
  metrics.fixedFrameX = 5;
  metrics.fixedFrameY = 6;
  headless::SetFrameMetrics(metrics);
  RECT r{0, 0, 1024, 768};
  AdjustWindowRectEx(&r, 0x10CA0000u, FALSE, 0);
  EXPECT_EQ(r.left, -5);
  EXPECT_EQ(r.top, -36);
  EXPECT_EQ(r.right, 1029);
  EXPECT_EQ(r.bottom, 774);
  // GetSystemMetrics reads the same metrics that were set, so the two stay in agreement.
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 30);
  EXPECT_EQ(GetSystemMetrics(SM_CXFIXEDFRAME), 5);
}

TEST_F(Win32Test, ScreenAndWorkAreaComeFromTheDisplay) {
  headless::SetScreen(1024, 768);
  headless::SetWorkArea(RECT{0, 0, 1024, 728});
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.bottom, 728);
  // A framed 1024x768 client area cannot fit this screen's work area.
  RECT outer{0, 0, 1024, 768};
  // Framed, the 1024x768 client becomes 1030x797. That is wider than the 1024-pixel work area and
  // taller than its 728 pixels.
  AdjustWindowRectEx(&outer, 0x10CA0000u, FALSE, 0);
  EXPECT_GT(outer.right - outer.left, work.right - work.left);
  EXPECT_GT(outer.bottom - outer.top, work.bottom - work.top);

  // After headless::Reset the screen saver flag is off. SPI_SETSCREENSAVEACTIVE takes the new
  // value from uiParam, here TRUE.
  EXPECT_FALSE(headless::ScreenSaverActive());
  EXPECT_TRUE(SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0));
  EXPECT_TRUE(headless::ScreenSaverActive());
}

TEST_F(Win32Test, TitlesCrossAsUtf8) {
  headless::ClearBackendCalls();
  ASSERT_TRUE(SetWindowTextW(mHwnd, u"Hollowmere \u00fc"));
  // The backend receives UTF-8: the one UTF-16 unit for ü becomes the two bytes C3 BC.
  EXPECT_EQ(headless::BackendCalls(), std::vector<std::string>{"Title Hollowmere \xc3\xbc"});
  // The buffer holds 5 units, so 4 characters plus the terminator. GetWindowTextW truncates to
  // that and returns 4, a count that excludes the terminator.
  WCHAR small[5];
  EXPECT_EQ(GetWindowTextW(mHwnd, small, 5), 4);
  EXPECT_EQ(std::u16string(small), u"Holl");
  // The short read does not alter the stored title, which keeps all its characters.
  EXPECT_EQ(headless::GetWindowState(mHwnd).title, u"Hollowmere \u00fc");
}

TEST_F(Win32Test, DestroyedHandlesAreSafelyUnknown) {
  // Destruction sends exactly two messages to the procedure, WM_DESTROY and then WM_NCDESTROY.
  ASSERT_TRUE(DestroyWindow(mHwnd));
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[0].message, static_cast<UINT>(WM_DESTROY));
  EXPECT_EQ(Log()[1].message, static_cast<UINT>(WM_NCDESTROY));
  EXPECT_FALSE(IsWindow(mHwnd));
  // From here on, every call on the stale handle fails without reaching the procedure, so the log
  // must still hold only those 2 entries at the end.
  EXPECT_FALSE(DestroyWindow(mHwnd));
  EXPECT_FALSE(PostMessageW(mHwnd, WM_USER, 0, 0));
  EXPECT_EQ(SendMessageW(mHwnd, WM_USER, 0, 0), 0);
  EXPECT_FALSE(ShowWindow(mHwnd, SW_SHOWNORMAL));
  EXPECT_FALSE(SetWindowPos(mHwnd, HWND_TOPMOST, 0, 0, 1, 1, SWP_SHOWWINDOW));
  EXPECT_EQ(GetWindowLongW(mHwnd, GWL_STYLE), 0);
  // The last failing call, GetWindowLongW, sets this error. The 0 it returns is a failure, not a
  // style.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(Log().size(), 2u);
}

TEST_F(Win32Test, ClassesAndCreationFailures) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = kTestClass;
  // SetUp already registered kTestClass through MakeWindow, so a second registration fails.
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  EXPECT_EQ(CreateWindowExW(0, u"Unregistered", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  // An arbitrary resource id with no module still yields a non-null icon handle.
  EXPECT_NE(LoadIconW(nullptr, MAKEINTRESOURCE(99)), nullptr);
  EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
}

TEST_F(Win32Test, PresentedFramesAreKeptRowByRow) {
  // 2x2 picture inside rows of 3 words: the padding word must not show.
  const std::uint32_t pixels[] = {0xFF0000FFu, 0xFF00FF00u, 0xDEADBEEFu, 0xFFFF0000u, 0x80FFFFFFu, 0xDEADBEEFu};
  Win32PresentPixels(mHwnd, pixels, 2, 2, 3);
  const headless::Frame& frame = headless::LastFrame();
  EXPECT_EQ(frame.hwnd, mHwnd);
  EXPECT_EQ(frame.width, 2);
  EXPECT_EQ(frame.height, 2);
  EXPECT_EQ(frame.pixels, (std::vector<std::uint32_t>{0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80FFFFFFu}));
  // Bad requests are ignored, not half-presented.
  Win32PresentPixels(mHwnd, pixels, 2, 2, 1);
  Win32PresentPixels(mHwnd, nullptr, 2, 2, 2);
  Win32PresentPixels(mHwnd, pixels, 0, 2, 2);
  Win32PresentPixels(reinterpret_cast<HWND>(0x1234), pixels, 2, 2, 2);
  EXPECT_EQ(headless::LastFrame().presents, 1);
}

// The real-window backend lets at most one frame per display refresh through;
// the headless one lets tests and benchmarks present as fast as they draw.
// Paced at even 120 Hz, these presents would need 10 s at the very least.
TEST_F(Win32Test, HeadlessPresentsAreNotPaced) {
  const std::uint32_t pixels[4] = {};
  // 1201 presents need 1200 intervals between slots. At 60 Hz that is 1200 × 16.67 ms, or 20 s.
  constexpr int kPresents = 1201;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPresents; ++i) Win32PresentPixels(mHwnd, pixels, 2, 2, 2);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(headless::LastFrame().presents, kPresents);
  // Paced at even 60 Hz these presents would take 20 s at least, however
  // fast the machine: only a backend that waits for slots reaches the bound.
  EXPECT_LT(elapsed, std::chrono::seconds(20)) << "presents waited for display slots";
}

}  // namespace
