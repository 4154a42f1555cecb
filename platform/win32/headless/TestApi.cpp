// The headless backend's test API (see test_api.h).
#include "platform/win32/core/Core.h"
#include "platform/win32/headless/HeadlessState.h"

namespace headless {

namespace {

bool IsExtendedKey(int vk) {
  // The navigation keys (Page Up through the arrows), Insert, Delete, numeric-pad divide, right
  // Control and right Alt get the extended bit in KeyLParam.
  return (vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT || vk == VK_DELETE || vk == VK_DIVIDE ||
         vk == VK_RCONTROL || vk == VK_RMENU;
}

// A key counts as down when this helper pressed it and has not released it, even before the loop
// has retrieved the press. It also counts as down when GetKeyState is negative (high bit set).
bool Held(int vk) { return State().held[vk & 0xFF] || GetKeyState(vk) < 0; }

bool AltHeld() { return Held(VK_MENU) || Held(VK_LMENU) || Held(VK_RMENU); }
bool ControlHeld() { return Held(VK_CONTROL) || Held(VK_LCONTROL) || Held(VK_RCONTROL); }

// Win32 key-message lParam: repeat count 1, extended flag (bit 24), context
// code = Alt down (bit 29), previous state (bit 30), transition (bit 31).
LPARAM KeyLParam(int vk, bool alt, bool wasDown, bool up) {
  // Example: a repeat of Delete with Alt held gives 1 | 1<<24 | 1<<29 | 1<<30 = 0x61000001.
  DWORD bits = 1;
  if (IsExtendedKey(vk)) bits |= 1u << 24;
  if (alt) bits |= 1u << 29;
  if (wasDown) bits |= 1u << 30;
  if (up) bits |= 1u << 31;
  return static_cast<LPARAM>(bits);
}

bool IsAltKey(int vk) { return vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU; }

}  // namespace

void Reset() {
  // Backend comes first so the sink is attached before the core and state are reset, even when
  // Reset is the test's first call.
  win32_core::Backend();  // attaches the sink on first use
  win32_core::ResetCore();
  ResetState();
}

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  win32_core::Backend();
  win32_core::Sink().PostInput(hwnd, message, wParam, lParam);
}

LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(hwnd, message, wParam, lParam);
}

void KeyDown(HWND hwnd, int virtualKey, int repeats) {
  const int vk = virtualKey & 0xFF;
  // Pressing Alt counts as Alt down for its own message, so the Alt press is WM_SYSKEYDOWN with
  // the context bit set.
  const bool alt = AltHeld() || IsAltKey(vk);
  // Control together with Alt gives plain key messages; F10 on its own is a system key.
  const bool system = (alt || vk == VK_F10) && !ControlHeld();
  const UINT message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
  // This is read before the key is marked held below, so a second KeyDown without a KeyUp sets the
  // previous-state bit on its first message.
  const bool wasDown = State().held[vk];
  Post(hwnd, message, static_cast<WPARAM>(vk), KeyLParam(vk, alt, wasDown, false));
  for (int i = 0; i < repeats; ++i) Post(hwnd, message, static_cast<WPARAM>(vk), KeyLParam(vk, alt, true, false));
  State().held[vk] = true;
}

void KeyUp(HWND hwnd, int virtualKey) {
  const int vk = virtualKey & 0xFF;
  // This is cleared before AltHeld runs, so releasing Alt leaves the context bit clear unless
  // GetKeyState still reports Alt down.
  State().held[vk] = false;
  const bool alt = AltHeld();
  // Releasing Alt itself is a system key-up; so is any key released under Alt.
  const bool system = (alt || IsAltKey(vk) || vk == VK_F10) && !ControlHeld();
  Post(hwnd, system ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(vk), KeyLParam(vk, alt, true, true));
}

void Keystroke(HWND hwnd, int virtualKey, int repeats) {
  KeyDown(hwnd, virtualKey, repeats);
  KeyUp(hwnd, virtualKey);
}

void SetKeyState(int virtualKey, bool down) {
  win32_core::SetKey(virtualKey, down);
  // Both the core's key state and the helper's own record change, so Held agrees with GetKeyState
  // at once.
  State().held[virtualKey & 0xFF] = down;
}

void FocusGained(HWND hwnd) { win32_core::Sink().NativeFocusGained(hwnd); }
void FocusLost(HWND hwnd) { win32_core::Sink().NativeFocusLost(hwnd); }
void MinimisedByUser(HWND hwnd) { win32_core::Sink().NativeMinimised(hwnd); }
void RestoredByUser(HWND hwnd) { win32_core::Sink().NativeRestored(hwnd); }
void Exposed(HWND hwnd) { win32_core::Sink().NativeExposed(hwnd); }
void MouseLeave(HWND hwnd) { win32_core::Sink().NativeMouseLeft(hwnd); }

PumpResult Pump() {
  PumpResult result;
  MSG msg{};
  // A bound keeps a window procedure that posts to itself forever from hanging a test.
  for (int i = 0; i < 1000000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (msg.message == WM_QUIT) {
      result.quit = true;
      result.exitCode = static_cast<int>(msg.wParam);
      break;
    }
    // TranslateMessage turns the queued key presses into WM_CHAR messages, which later passes of
    // this loop dispatch.
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    ++result.dispatched;
  }
  return result;
}

void SetScreen(int width, int height) {
  State().display.screenWidth = width;
  State().display.screenHeight = height;
}

void SetWorkArea(const RECT& area) { State().display.workArea = area; }
void SetFrameMetrics(const Win32FrameMetrics& metrics) { State().metrics = metrics; }

win32_core::WindowSnapshot GetWindowState(HWND hwnd) { return win32_core::Inspect(hwnd); }

CursorState GetCursorState() {
  const win32_core::CursorSnapshot cursor = win32_core::InspectCursor();
  CursorState state;
  state.shown = State().cursorVisible;
  state.showCount = cursor.showCount;
  state.shape = cursor.shape;
  state.resource = cursor.resource;
  return state;
}

bool ScreenSaverActive() { return win32_core::ScreenSaverActive(); }

const std::vector<std::string>& BackendCalls() { return State().calls; }
void ClearBackendCalls() { State().calls.clear(); }

bool ClipboardHasText() { return State().clipboardHasText; }
std::string ClipboardText() { return State().clipboard; }

void SetClipboardText(const std::string& utf8) {
  State().clipboard = utf8;
  // An empty string counts as no text on the clipboard.
  State().clipboardHasText = !utf8.empty();
}

void ClearClipboard() {
  State().clipboard.clear();
  State().clipboardHasText = false;
}

const Frame& LastFrame() { return State().lastFrame; }

void SimulateOtherInstance(const std::u16string& className, bool iconic) {
  // The backend is created first, because it supplies this simulated instance to the core until
  // Reset.
  win32_core::Backend();
  Simulated().Start(className, iconic);
}

SimulatedInstance GetOtherInstance() { return Simulated().Snapshot(); }

}  // namespace headless
