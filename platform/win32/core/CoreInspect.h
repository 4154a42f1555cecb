// What a backend's test API may read and reset in the window core: window
// state as the engine would see it, the cursor and the screen-saver switch.
//
// Rules: call from the thread that owns the windows, with no window procedure
// running. Reset destroys every window without sending messages, so call it
// between tests only.
#pragma once

#include <string>
#include <vector>

#include "platform/win32_backend.h"
#include "platform/win32_window.h"

namespace win32_core {

struct WindowSnapshot {
  bool exists = false;
  std::u16string className;
  std::u16string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};    // outer, screen pixels
  RECT client{};  // client area, screen pixels
  bool topmost = false;
  bool visible = false;
  bool minimised = false;
  bool foreground = false;
  bool leaveArmed = false;
};
WindowSnapshot Inspect(HWND hwnd);

struct CursorSnapshot {
  int showCount = 0;  // ShowCursor's count; visible while >= 0
  Win32CursorShape shape = Win32CursorShape::Arrow;
  int resource = 32512;  // the IDC_ number of the current cursor
};
CursorSnapshot InspectCursor();

bool ScreenSaverActive();

// Back to the state of a fresh process: no windows, classes, queued messages,
// quit request, pressed keys, clipboard contents, other instances found or
// windows of theirs; cursor shown as the arrow. The backend is kept.
void ResetCore();

}  // namespace win32_core
