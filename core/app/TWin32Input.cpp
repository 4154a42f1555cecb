/*
 * Each Win32 mouse, keyboard and character handler fills one TInputEvent (type, code, position,
 * modifiers) and passes it to Send, which gives it to the game's event hook. Mouse handlers go
 * through SendMouse, which scales the position to the view and records it so wheel events can
 * reuse it. mUseSystemCursor, mSystemCursorShown and mMouseInside together decide when the Windows
 * cursor is hidden or shown again. TranslateKey turns virtual keys into engine key codes, and
 * GetKeyName turns those codes back into display names.
 */
#include "core/app/TWin32Input.h"

#include "core/app/GameHooks.h"
#include "core/foundation/Settings.h"
#include "core/app/TApplication.h"
#include "core/app/TMainWindow.h"
#include "core/app/TPlatform.h"

namespace VK50 {

namespace {

// F1..F20 translate to -100..-81, so F4 is -97. Alt is bit 4 of ReadModifiers.
constexpr int kCodeEnter = 13;
constexpr int kCodeF1 = -100;
constexpr int kCodeF4 = -97;
constexpr int kModifierAlt = 4;

// GetKeyState returns a SHORT whose high bit is set while the key is held, so a negative value
// means down.
bool IsDown(int virtualKey) { return GetKeyState(virtualKey) < 0; }

}  // namespace

TWin32Input::TWin32Input(HWND hwnd) : mWindow(hwnd) { ArmTracking(); }

void TWin32Input::ArmTracking() {
  // TME_LEAVE tracking ends after one WM_MOUSELEAVE, so OnMouseMove arms it again when the pointer
  // comes back.
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, mWindow, 0};
  TrackMouseEvent(&track);
}

void TWin32Input::Send(TInputEvent& event) {
  // A false answer from the hook destroys the host window, if there is one.
  if (!CallGameEvent(event)) {
    if (TMainWindow* host = TMainWindow::GetInstance()) host->Destroy();
  }
}

void TWin32Input::SendMouse(int type, int code, int x, int y) {
  // Window pixels to device units: multiply first, then divide truncating,
  // then take the letterbox offset away. Points in the bars are not clamped.
  TPlatform* platform = TApplication::GetPlatform();
  // Without the platform or a view, or with a zero-sized back buffer, window pixels pass through
  // unscaled.
  if (platform != nullptr && TDx9View::Exists()) {
    const TDx9View* view = TDx9View::GetInstance();
    const int bufferWidth = view->GetWidth();
    const int bufferHeight = view->GetHeight();
    if (bufferWidth > 0 && bufferHeight > 0) {
      // Example: a back buffer 1280 wide and a view 1024 wide map x = 640 to 640*1024/1280 = 512,
      // minus the letterbox X. Dividing first would give 1024/1280 = 0.
      x = x * platform->GetViewWidth() / bufferWidth - platform->GetLetterboxX();
      y = y * platform->GetViewHeight() / bufferHeight - platform->GetLetterboxY();
    }
  }
  // The converted position is kept because wheel events carry none of their own.
  mLastX = x;
  mLastY = y;
  TInputEvent event;
  event.type = type;
  event.code = code;
  event.x = x;
  event.y = y;
  Send(event);
}

void TWin32Input::OnLeftButtonDown(int x, int y) { SendMouse(1, 0, x, y); }
void TWin32Input::OnLeftButtonUp(int x, int y) { SendMouse(3, 0, x, y); }
void TWin32Input::OnRightButtonDown(int x, int y) { SendMouse(2, 1, x, y); }
void TWin32Input::OnRightButtonUp(int x, int y) { SendMouse(2, 0, x, y); }
void TWin32Input::OnMiddleButtonDown(int x, int y) { SendMouse(1, 3, x, y); }
void TWin32Input::OnMiddleButtonUp(int x, int y) { SendMouse(2, 2, x, y); }

void TWin32Input::OnMouseWheel(int delta) {
  if (delta == 0) return;
  TInputEvent event;
  event.type = 2;
  // Only the sign counts: a delta of 240 still sends one event with code 6.
  event.code = delta > 0 ? 6 : 7;
  event.x = mLastX;
  event.y = mLastY;
  Send(event);
}

void TWin32Input::OnMouseMove(int x, int y) {
  // The first move after a leave hides the Windows cursor if the game draws its own, then re-arms
  // the one-shot leave tracking.
  if (!mMouseInside) {
    if (!mUseSystemCursor && mSystemCursorShown) {
      ShowCursor(FALSE);
      mSystemCursorShown = false;
    }
    ArmTracking();
    mMouseInside = true;
  }
  SendMouse(4, 0, x, y);
}

void TWin32Input::OnMouseLeave() {
  mMouseInside = false;
  // ShowCursor keeps a count, and mSystemCursorShown pairs each ShowCursor(FALSE) with exactly one
  // ShowCursor(TRUE).
  if (!mUseSystemCursor && !mSystemCursorShown) {
    ShowCursor(TRUE);
    mSystemCursorShown = true;
  }
  TInputEvent event;
  event.type = 5;
  Send(event);
}

void TWin32Input::OnKeyDown(int virtualKey) {
  const int code = TranslateKey(virtualKey);
  if (code == 0) return;
  const int modifiers = ReadModifiers();
  TInputEvent event;
  event.type = 7;
  event.code = code;
  event.modifiers = modifiers;
  // The game receives the key press before the Alt shortcuts run, including Alt+Enter and Alt+F4
  // themselves.
  Send(event);
  if ((modifiers & kModifierAlt) == 0) return;
  if (code == kCodeEnter) {
    if (GetSettingBool("fullscreenhotkeydisabled")) return;
    if (TMainWindow* host = TMainWindow::GetInstance()) host->SetFullScreen(!host->GetDisplayMode().fullScreen);
  } else if (code == kCodeF4) {
    // Exactly as the close box: the game decides.
    TInputEvent close;
    Send(close);
  }
}

void TWin32Input::OnKeyUp(int virtualKey) {
  const int code = TranslateKey(virtualKey);
  if (code == 0) return;
  TInputEvent event;
  event.type = 8;
  event.code = code;
  event.modifiers = ReadModifiers();
  Send(event);
}

void TWin32Input::OnChar(int utf16Unit) {
  TInputEvent event;
  event.type = 9;
  event.code = utf16Unit;
  Send(event);
}

void TWin32Input::SetUseSystemCursor(bool use) {
  // Returning when nothing changed keeps the ShowCursor count from drifting if the same value is
  // set twice.
  if (use == mUseSystemCursor) return;
  mUseSystemCursor = use;
  if (use && !mSystemCursorShown) {
    ShowCursor(TRUE);
    mSystemCursorShown = true;
  } else if (!use && mSystemCursorShown) {
    ShowCursor(FALSE);
    mSystemCursorShown = false;
  }
}

int TWin32Input::ReadModifiers() {
  int bits = 0;
  // Both the generic and the side-specific virtual keys are checked, so either key of a pair sets
  // the bit. Shift+Alt gives 5.
  if (IsDown(VK_SHIFT) || IsDown(VK_LSHIFT) || IsDown(VK_RSHIFT)) bits |= 1;
  if (IsDown(VK_CONTROL) || IsDown(VK_LCONTROL) || IsDown(VK_RCONTROL)) bits |= 2;
  if (IsDown(VK_MENU) || IsDown(VK_LMENU) || IsDown(VK_RMENU)) bits |= 4;
  return bits;
}

int TWin32Input::TranslateKey(int vk) {
  // Digits and letters keep their virtual-key value, which equals their ASCII code, so 'A' stays
  // 65.
  if (vk < 0x08 || vk > 0xDE) return 0;
  if (vk >= 0x30 && vk <= 0x39) return vk;
  if (vk >= 0x41 && vk <= 0x5A) return vk;
  // Keypad digits become the same ASCII digits as the top row: VK_NUMPAD7 gives '7'.
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
  if (vk >= VK_F1 && vk <= VK_F20) return kCodeF1 + (vk - VK_F1);
  switch (vk) {
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_RETURN: return 13;
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT: return -121;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: return -120;
    case VK_MENU: case VK_LMENU: case VK_RMENU: return -119;
    case VK_ESCAPE: return 27;
    case VK_SPACE: return 32;
    case VK_PRIOR: return -123;
    case VK_NEXT: return -122;
    case VK_LEFT: return -126;
    case VK_UP: return -128;
    case VK_RIGHT: return -125;
    case VK_DOWN: return -127;
    case VK_DELETE: return -1;
    // Keypad and main-keyboard symbols share codes: VK_SUBTRACT and VK_OEM_MINUS both give '-'.
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return ';';
    case VK_OEM_PLUS: return '=';
    case VK_OEM_COMMA: return ',';
    case VK_OEM_MINUS: return '-';
    case VK_OEM_PERIOD: return '.';
    case VK_OEM_2: return '/';
    case VK_OEM_3: return '`';
    case VK_OEM_5: return '\\';
    case VK_OEM_7: return '\'';
    default: return 0;
  }
}

TString GetKeyName(int code) {
  switch (code) {
    case 0: return TString();
    case 8: return "Backspace";
    case 9: return "Tab";
    case 13: return "Enter";
    case 27: return "Escape";
    case -1: return "Delete";
    case -119: return "AltKey";
    case -120: return "ControlKey";
    case -121: return "ShiftKey";
    case -122: return "PageDown";
    case -123: return "PageUp";
    case -124: return "Paste";
    case -125: return "Right";
    case -126: return "Left";
    case -127: return "Down";
    case -128: return "Up";
    default: break;
  }
  // Only F1..F12 are named: -100 + 101 = 1 gives "F1" and -89 gives "F12". The F13..F20 codes fall
  // through to the negative case and come back empty.
  if (code >= kCodeF1 && code <= kCodeF1 + 11) return TString::Printf("F%d", code + 101);
  if (code < 0) return TString();
  // Other non-negative codes are taken as a Unicode code point, so 65 gives "A".
  return TString::FromCodePoint(static_cast<uint32_t>(code));
}

}  // namespace VK50
