// Test API of the headless backend: drives the window layer the way a desktop
// and a user would, and reads back what the engine did to its window.
//
// Rules: tests call this from the thread that owns the windows (the test's main
// thread), never from inside a window procedure unless stated. Call Reset()
// before each test: it destroys every window without messages and returns the
// screen, the clipboard, the keys, the cursor, the recorded calls and the
// simulated other instance to their defaults (screen 1920x1080, work area 1920x1040 at 0,0, default frame metrics).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/core/CoreInspect.h"
#include "platform/win32_backend.h"
#include "platform/win32_window.h"

namespace headless {

void Reset();

// Messages. Post queues any message with exact wParam/lParam as native input
// (key messages update GetKeyState when retrieved); Send calls the window
// procedure at once.
void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Keys as a keyboard sends them. KeyDown queues WM_KEYDOWN, or WM_SYSKEYDOWN
// while Alt is held without Control (and for Alt and F10 themselves), then
// 'repeats' auto-repeat copies (previous-state bit 30 set). KeyUp queues the
// matching key-up. The WM_CHAR messages come from TranslateMessage when the
// loop runs (see Pump). Keystroke is KeyDown followed by KeyUp.
void KeyDown(HWND hwnd, int virtualKey, int repeats = 0);
void KeyUp(HWND hwnd, int virtualKey);
void Keystroke(HWND hwnd, int virtualKey, int repeats = 0);
// Sets the state behind GetKeyState directly (high bit = down).
void SetKeyState(int virtualKey, bool down);

// What the desktop does to the window: focus, minimise and restore by the user,
// part of the window uncovered on the screen (Exposed), the pointer leaving (a
// WM_MOUSELEAVE only while TrackMouseEvent armed it). The engine's own minimise
// and restore requests are only recorded: this desktop does not carry them
// out, as an X server without a window manager does not.
void FocusGained(HWND hwnd);
void FocusLost(HWND hwnd);
void MinimisedByUser(HWND hwnd);
void RestoredByUser(HWND hwnd);
void Exposed(HWND hwnd);
void MouseLeave(HWND hwnd);

// The engine's message loop in short: PeekMessageW / TranslateMessage /
// DispatchMessageW until the queue is empty or WM_QUIT arrives.
struct PumpResult {
  int dispatched = 0;
  bool quit = false;
  int exitCode = 0;
};
PumpResult Pump();

// Display.
void SetScreen(int width, int height);
void SetWorkArea(const RECT& area);
void SetFrameMetrics(const Win32FrameMetrics& metrics);

// Observation.
win32_core::WindowSnapshot GetWindowState(HWND hwnd);
struct CursorState {
  bool shown = true;
  int showCount = 0;
  Win32CursorShape shape = Win32CursorShape::Arrow;
  int resource = 32512;  // IDC_ number
};
CursorState GetCursorState();
bool ScreenSaverActive();
// The backend calls the core made, in order: "Create <frame> <outer x y w h>
// <title>", "Frame <Captioned|Borderless> <client x y w h>[ topmost]",
// "Visible 1", "Visible 0", "Minimise", "Restore", "Foreground",
// "Title <utf8>", "Destroy", "Message <title>: <text>" (MessageBoxW, taken
// as closed at once).
const std::vector<std::string>& BackendCalls();
void ClearBackendCalls();

// The system clipboard as other programs see it (UTF-8).
bool ClipboardHasText();
std::string ClipboardText();
void SetClipboardText(const std::string& utf8);  // as another program would
void ClearClipboard();

struct Frame {
  HWND hwnd = nullptr;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height, rows packed
  int presents = 0;                    // frames presented since Reset
  int kept = 0;                        // presents that kept this frame on the screen
};
const Frame& LastFrame();

// Another process that holds every instance lock asked for and owns one window
// of 'className'; FindWindowW in this process then answers a handle of that
// window. The headless backend supplies it to the core in place of lock files
// and sockets (Win32Backend::OtherInstances) until Reset. Calls made on its
// window are recorded as "FindWindowW", "IsIconic", "SetForegroundWindow",
// "ShowWindow <cmd>".
struct SimulatedInstance {
  bool active = false;
  std::u16string className;
  bool iconic = false;
  bool foreground = false;
  std::vector<std::string> calls;
};
void SimulateOtherInstance(const std::u16string& className, bool iconic);
SimulatedInstance GetOtherInstance();

}  // namespace headless
