// Turns the host window's keyboard and mouse messages into the engine's input
// events and hands each to the game's event hook, which sees every event
// first; a refusal ends the program (WM_DESTROY). Converts window pixels to
// the 1024x768 device (letterbox offset removed), keeps the Win32 cursor's
// show count balanced while the game draws its own cursor, re-arms
// mouse-leave tracking, and implements Alt+Enter and Alt+F4.
// Main thread only; owned by the host window.
#pragma once

#include "core/foundation/TString.h"
#include "platform/win32.h"

namespace VK50 {

struct TInputEvent;

class TWin32Input {
 public:
  // Arms mouse-leave tracking on the window.
  explicit TWin32Input(HWND hwnd);

  void OnLeftButtonDown(int x, int y);
  void OnLeftButtonUp(int x, int y);
  void OnRightButtonDown(int x, int y);
  void OnRightButtonUp(int x, int y);
  void OnMiddleButtonDown(int x, int y);
  void OnMiddleButtonUp(int x, int y);
  // One event per message: code 6 up, 7 down, none for 0.
  void OnMouseWheel(int delta);
  void OnMouseMove(int x, int y);
  void OnMouseLeave();
  void OnKeyDown(int virtualKey);
  void OnKeyUp(int virtualKey);
  void OnChar(int utf16Unit);

  // Whether the game wants the Windows cursor visible.
  void SetUseSystemCursor(bool use);

  int GetLastX() const { return mLastX; }
  int GetLastY() const { return mLastY; }

  // The engine key code of a virtual key; 0 for keys that are ignored.
  static int TranslateKey(int virtualKey);
  // Shift 1, control 2, alt 4, as GetKeyState reports them now.
  static int ReadModifiers();

 private:
  void SendMouse(int type, int code, int x, int y);
  void Send(TInputEvent& event);
  void ArmTracking();

  HWND mWindow;
  int mLastX = 0;
  int mLastY = 0;
  bool mUseSystemCursor = true;
  bool mSystemCursorShown = true;
  bool mMouseInside = true;
};

// The name of an engine key code: "Enter", "F5", "Left" ..., the character
// itself for printable codes, empty for 0 and unnamed negative codes.
TString GetKeyName(int code);

}  // namespace VK50
