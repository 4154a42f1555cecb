// Window classes, window objects and their state: style, rectangle, z-order
// group, visibility, minimised, foreground and title, with the WM_ACTIVATE
// messages that changes of the foreground send.
#include "platform/win32/core/Core.h"

using namespace win32_core;

namespace {

// Emulates the Win32 window API over a shared window table and a backend. Classes are registered
// by name or atom, and CreateWindowExW fills a Window from its class and arguments, adds it to the
// table, then asks the backend for a native window. State changes (style, rectangle, visibility,
// minimised, title) update the Window first. They are forwarded to the backend unless they came
// from it (fromNative), then the window is published again. The foreground handle is changed under
// the table lock, and WM_ACTIVATE is sent after the lock is released; the losing window gets
// WA_INACTIVE before the winner gets WA_ACTIVE.
constexpr DWORD kMinimisedFlag = 1;

// Answers null both for unknown handles and for windows whose DestroyWindow has begun, so API
// calls made during teardown act as on a missing window.
std::shared_ptr<Window> LocalWindow(HWND hwnd) {
  std::shared_ptr<Window> window = FindWindowObject(hwnd);
  if (!window || window->destroying) return nullptr;
  return window;
}

// The low word of wParam is the WA_ state and the high word the minimised flag; lParam is the
// other window in the change, or null. For example, a minimised window losing the foreground gets
// MAKEWPARAM(WA_INACTIVE, 1).
void SendActivate(HWND hwnd, WORD state, bool minimised, HWND other) {
  SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(state, minimised ? kMinimisedFlag : 0), reinterpret_cast<LPARAM>(other));
}

// Makes hwnd the foreground window; answers the previous one (null when it was
// hwnd already or none). The previous window gets its WA_INACTIVE first.
HWND TakeForeground(HWND hwnd) {
  HWND old;
  {
    // The swap is one locked step, so two threads taking the foreground each see a distinct
    // previous window. The message is sent after the lock is released because the window procedure
    // may call functions such as GetForegroundWindow that take the same non-recursive mutex.
    std::lock_guard<std::mutex> guard(TheWindows().lock);
    old = TheWindows().foreground;
    TheWindows().foreground = hwnd;
  }
  if (old == hwnd) return nullptr;
  if (old != nullptr) {
    std::shared_ptr<Window> previous = LocalWindow(old);
    // A previous window that is already being destroyed gets no message, but its handle is still
    // returned.
    if (previous) SendActivate(old, WA_INACTIVE, previous->minimised, hwnd);
  }
  return old;
}

bool IsForeground(HWND hwnd) {
  std::lock_guard<std::mutex> guard(TheWindows().lock);
  return TheWindows().foreground == hwnd;
}

void ApplyFrame(const Window& window) {
  // Pushes the whole frame at once: the kind from the style, the outer rectangle, the client
  // rectangle derived from it, and topmost.
  Backend().SetFrame(window.handle, FrameKindOf(window.style), window.rect,
                     ClientFromOuter(window.rect, window.style, window.exStyle), window.topmost);
}

// Sets or clears WS_VISIBLE and tells the backend; answers the previous state.
bool SetVisibleBit(Window& window, bool visible) {
  const bool was = (window.style & WS_VISIBLE) != 0;
  // An unchanged state is a no-op, so the backend is not told twice and no deactivation is sent.
  if (was == visible) return was;
  if (visible) {
    window.style |= WS_VISIBLE;
  } else {
    window.style &= ~static_cast<DWORD>(WS_VISIBLE);
  }
  Backend().SetVisible(window.handle, visible);
  PublishWindow(window);
  // Hiding the foreground window leaves no foreground and sends it WA_INACTIVE; Deactivate ignores
  // windows that are not the foreground.
  if (!visible) Deactivate(window.handle, window.minimised);
  return was;
}

}  // namespace

namespace win32_core {

// fromNative means the backend already moved its own foreground, so it is not asked again. Hidden
// windows and the current foreground are skipped, so no duplicate WA_ACTIVE is sent.
void Activate(HWND hwnd, bool fromNative) {
  std::shared_ptr<Window> window = LocalWindow(hwnd);
  if (!window || (window->style & WS_VISIBLE) == 0) return;
  if (IsForeground(hwnd)) return;
  HWND old = TakeForeground(hwnd);
  if (!fromNative) Backend().SetForeground(hwnd);
  // old, the window that lost the foreground, becomes lParam so the receiver knows where focus
  // came from.
  SendActivate(hwnd, WA_ACTIVE, window->minimised, old);
}

void Deactivate(HWND hwnd, bool minimisedFlag) {
  {
    std::lock_guard<std::mutex> guard(TheWindows().lock);
    // Only the current foreground can be deactivated; a null hwnd never matches.
    if (TheWindows().foreground != hwnd || hwnd == nullptr) return;
    TheWindows().foreground = nullptr;
  }
  SendActivate(hwnd, WA_INACTIVE, minimisedFlag, nullptr);
}

void Minimise(HWND hwnd, bool fromNative) {
  std::shared_ptr<Window> window = LocalWindow(hwnd);
  // Already-minimised windows return early, so repeated minimise requests send nothing.
  if (!window || window->minimised) return;
  window->minimised = true;
  if (!fromNative) Backend().Minimise(hwnd);
  PublishWindow(*window);
  {
    std::lock_guard<std::mutex> guard(TheWindows().lock);
    // The foreground is cleared here rather than through TakeForeground, so this window gets only
    // the one WA_INACTIVE below.
    if (TheWindows().foreground == hwnd) TheWindows().foreground = nullptr;
  }
  // Sent whether or not the window had the foreground: the engine learns from
  // this message alone that it was minimised.
  SendActivate(hwnd, WA_INACTIVE, true, nullptr);
}

void Restore(HWND hwnd, bool fromNative) {
  std::shared_ptr<Window> window = LocalWindow(hwnd);
  // Only minimised windows are restored. Restoring also makes the window visible and gives it the
  // foreground.
  if (!window || !window->minimised) return;
  window->minimised = false;
  if ((window->style & WS_VISIBLE) == 0) {
    window->style |= WS_VISIBLE;
    if (!fromNative) Backend().SetVisible(hwnd, true);
  }
  if (!fromNative) Backend().Restore(hwnd);
  PublishWindow(*window);
  HWND old = TakeForeground(hwnd);
  if (!fromNative) Backend().SetForeground(hwnd);
  // Sent even when the window kept the foreground while minimised: restoring is
  // what tells the engine to resume.
  SendActivate(hwnd, WA_ACTIVE, false, old);
}

Win32FrameKind FrameKindOf(DWORD style) {
  // WS_CAPTION is WS_BORDER | WS_DLGFRAME, so a style with only one of the two bits counts as
  // borderless.
  return (style & WS_CAPTION) == WS_CAPTION ? Win32FrameKind::Captioned : Win32FrameKind::Borderless;
}

Win32FrameMetrics FrameMetrics() {
  Win32FrameMetrics metrics;
  // The result starts from default metrics and is replaced only when the backend's query succeeds,
  // so a failed query cannot leave partial values in it.
  Win32FrameMetrics fromBackend;
  if (Backend().QueryFrameMetrics(fromBackend)) metrics = fromBackend;
  return metrics;
}

}  // namespace win32_core

namespace {

// How far the outer rectangle reaches beyond the client area on each side.
RECT FrameInsets(DWORD style, DWORD exStyle, BOOL menu) {
  (void)exStyle;
  const Win32FrameMetrics m = FrameMetrics();
  int x = 0, y = 0;
  // Frame styles are tested in priority order: a sizing frame beats a dialog frame, which beats a
  // plain border. Because WS_CAPTION contains WS_DLGFRAME, a captioned window without
  // WS_THICKFRAME uses the fixed-frame sizes. For example, with fixedFrameX/Y 3 and captionHeight
  // 23, WS_CAPTION alone gives insets {3, 26, 3, 3}.
  if (style & WS_THICKFRAME) {
    x = m.sizeFrameX + m.paddedBorder;
    y = m.sizeFrameY + m.paddedBorder;
  } else if (style & WS_DLGFRAME) {
    x = m.fixedFrameX;
    y = m.fixedFrameY;
  } else if (style & WS_BORDER) {
    x = m.borderX;
    y = m.borderY;
  }
  RECT insets{x, y, x, y};
  if ((style & WS_CAPTION) == WS_CAPTION) insets.top += m.captionHeight;
  // The menu band adds a fixed height that does not come from the backend's metrics.
  constexpr int kMenuHeight = 19;
  if (menu) insets.top += kMenuHeight;
  return insets;
}

}  // namespace

namespace win32_core {

RECT ClientFromOuter(const RECT& outer, DWORD style, DWORD exStyle) {
  // The menu is always passed as FALSE, so client rectangles of windows never allow for a menu.
  const RECT insets = FrameInsets(style, exStyle, FALSE);
  RECT client{outer.left + insets.left, outer.top + insets.top, outer.right - insets.right,
              outer.bottom - insets.bottom};
  // Clamping turns a frame wider than the window into an empty client area, not an inverted one.
  // For example, outer {0,0,4,4} with insets of 3 gives a left of 3 and a right of 1, so right
  // becomes 3 and the width 0.
  if (client.right < client.left) client.right = client.left;
  if (client.bottom < client.top) client.bottom = client.top;
  return client;
}

}  // namespace win32_core

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  // Class names given as atoms (pointer values below 0x10000) are rejected, so only string names
  // can be registered.
  if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXW) || wc->lpszClassName == nullptr ||
      reinterpret_cast<std::uintptr_t>(wc->lpszClassName) < 0x10000 || wc->lpfnWndProc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WindowTable& table = TheWindows();
  std::lock_guard<std::mutex> guard(table.lock);
  const std::u16string name(wc->lpszClassName);
  for (const WindowClass& existing : table.classes) {
    if (SameName(existing.name, name)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  WindowClass added;
  added.name = name;
  // Atoms come from a running counter, so an unregistered name that is registered again gets a new
  // atom.
  added.atom = table.nextAtom++;
  added.style = wc->style;
  added.proc = wc->lpfnWndProc;
  added.instance = wc->hInstance;
  table.classes.push_back(added);
  return added.atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  if (className == nullptr) return FALSE;
  WindowTable& table = TheWindows();
  std::lock_guard<std::mutex> guard(table.lock);
  // className may be an atom cast to a pointer: values below 0x10000 are matched against atoms,
  // and any other value is read as a string. The instance argument is ignored.
  const auto atom = reinterpret_cast<std::uintptr_t>(className);
  for (auto it = table.classes.begin(); it != table.classes.end(); ++it) {
    if (atom < 0x10000 ? it->atom == atom : SameName(it->name, className)) {
      // Windows already created keep their own copies of the class name and procedure, so they are
      // unaffected.
      table.classes.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
  return FALSE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, LPVOID) {
  if (className == nullptr) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  WindowTable& table = TheWindows();
  auto window = std::make_shared<Window>();
  {
    std::lock_guard<std::mutex> guard(table.lock);
    const auto atom = reinterpret_cast<std::uintptr_t>(className);
    const WindowClass* found = nullptr;
    for (const WindowClass& wc : table.classes) {
      if (atom < 0x10000 ? wc.atom == atom : SameName(wc.name, className)) found = &wc;
    }
    if (found == nullptr) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    window->className = found->name;
    window->proc = found->proc;
    // Handles come from a counter that advances by 4, so a handle is not handed out again after
    // its window is destroyed.
    window->handle = reinterpret_cast<HWND>(table.nextHandle);
    table.nextHandle += 4;
  }
  // CW_USEDEFAULT in x sets both x and y to 0.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT || width < 0) width = 0;
  if (height == CW_USEDEFAULT || height < 0) height = 0;
  window->owner = std::this_thread::get_id();
  window->queue = CurrentQueue();
  // WS_VISIBLE and WS_MINIMIZE are stripped, so the window starts hidden and not minimised.
  // WS_VISIBLE is applied through ShowWindow only after the native window exists, and the
  // minimised state lives in minimised, not in the style.
  window->style = style & ~static_cast<DWORD>(WS_VISIBLE | WS_MINIMIZE);
  // Topmost is kept in its own field; GetWindowLongW merges it back into the extended style.
  window->exStyle = exStyle & ~static_cast<DWORD>(WS_EX_TOPMOST);
  window->topmost = (exStyle & WS_EX_TOPMOST) != 0;
  window->rect = RECT{x, y, x + width, y + height};
  window->title = WideString(windowName);
  {
    // Visible to other threads only once complete.
    std::lock_guard<std::mutex> guard(table.lock);
    table.windows[window->handle] = window;
  }
  const HWND hwnd = window->handle;
  if (!Backend().CreateNativeWindow(hwnd, window->rect, ClientFromOuter(window->rect, window->style, window->exStyle),
                                    FrameKindOf(window->style), ToUtf8(window->title))) {
    // When native creation fails, the entry is removed again and the handle becomes invalid.
    std::lock_guard<std::mutex> guard(table.lock);
    table.windows.erase(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PublishWindow(*window);
  // SW_SHOW takes ShowWindow's default branch, which shows the window and activates it.
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  std::shared_ptr<Window> window = LocalWindow(hwnd);
  if (!window) return FALSE;
  if (window->owner != std::this_thread::get_id()) {
    SetLastError(ERROR_ACCESS_DENIED);  // only the owning thread may destroy a window
    return FALSE;
  }
  // Marking the window first makes LocalWindow treat it as gone while WM_DESTROY and WM_NCDESTROY
  // run.
  window->destroying = true;
  {
    // No WM_ACTIVATE here: the engine destroys its window after tearing down
    // what its activation handler would touch.
    std::lock_guard<std::mutex> guard(TheWindows().lock);
    if (TheWindows().foreground == hwnd) TheWindows().foreground = nullptr;
  }
  // Both messages are delivered while the window is still in the table and before the native
  // window is destroyed.
  CallProc(*window, WM_DESTROY, 0, 0);
  CallProc(*window, WM_NCDESTROY, 0, 0);
  UnpublishWindow(hwnd);
  Backend().DestroyNativeWindow(hwnd);
  std::lock_guard<std::mutex> guard(TheWindows().lock);
  TheWindows().windows.erase(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  if (IsRemoteWindow(hwnd)) return TRUE;  // another process's window, as on Windows
  std::shared_ptr<Window> window = FindWindowObject(hwnd);
  // FindWindowObject is used directly, so a destroying window counts as invalid only through this
  // check.
  return window && !window->destroying ? TRUE : FALSE;
}

HICON LoadIconW(HINSTANCE, LPCWSTR) {
  // Icons have no use here; callers only need a handle that is not null.
  static int icon;
  return reinterpret_cast<HICON>(&icon);
}

HGDIOBJ GetStockObject(int object) {
  // Nothing is painted with brushes here; the handle only has to be distinct.
  static int brushes[BLACK_BRUSH + 1];
  // Indices outside 0 to BLACK_BRUSH answer null; each valid index gets a distinct address.
  if (object < 0 || object > BLACK_BRUSH) return nullptr;
  return &brushes[object];
}

LONG GetWindowLongW(HWND hwnd, int index) {
  std::shared_ptr<Window> window = LocalWindow(hwnd);
  if (!window) return 0;
  switch (index) {
    case GWL_STYLE:
      // The stored style never holds WS_MINIMIZE, so the bit is rebuilt from minimised.
      // GWL_EXSTYLE likewise rebuilds WS_EX_TOPMOST.
      return static_cast<LONG>(window->style | (window->minimised ? WS_MINIMIZE : 0));
    case GWL_EXSTYLE:
      return static_cast<LONG>(window->exStyle | (window->topmost ? WS_EX_TOPMOST : 0));
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  std::shared_ptr<Window> window = LocalWindow(hwnd);
  if (!window) return 0;
  const auto bits = static_cast<DWORD>(value);
  if (index == GWL_EXSTYLE) {
    const LONG previous = static_cast<LONG>(window->exStyle | (window->topmost ? WS_EX_TOPMOST : 0));
    // Topmost is changed with SetWindowPos only, as on Windows.
    window->exStyle = bits & ~static_cast<DWORD>(WS_EX_TOPMOST);
    return previous;
  }
  if (index != GWL_STYLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const LONG previous = static_cast<LONG>(window->style | (window->minimised ? WS_MINIMIZE : 0));
  const bool wasCaptioned = FrameKindOf(window->style) == Win32FrameKind::Captioned;
  const bool visible = (bits & WS_VISIBLE) != 0;
  // WS_MINIMIZE in the value is dropped, and the old WS_VISIBLE is kept for now. SetVisibleBit
  // then sees the real transition and tells the backend. For example, a visible window given a
  // style without WS_VISIBLE keeps the bit here, and the line below then hides and deactivates it.
  window->style = (bits & ~static_cast<DWORD>(WS_MINIMIZE | WS_VISIBLE)) | (window->style & WS_VISIBLE);
  // The frame is reapplied only when the window switches between captioned and borderless.
  if (wasCaptioned != (FrameKindOf(window->style) == Win32FrameKind::Captioned)) ApplyFrame(*window);
  SetVisibleBit(*window, visible);
  return previous;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  std::shared_ptr<Window> window = LocalWindow(hwnd);
  if (!window) return FALSE;
  // A move keeps the current size, and a resize keeps the position; negative sizes become 0. For
  // example, rect {10,10,110,60} with x=0, y=0, cx=200, cy=-5 becomes {0,0,200,0}.
  if ((flags & SWP_NOMOVE) == 0) {
    const LONG w = window->rect.right - window->rect.left, h = window->rect.bottom - window->rect.top;
    window->rect = RECT{x, y, x + w, y + h};
  }
  if ((flags & SWP_NOSIZE) == 0) {
    window->rect.right = window->rect.left + (cx > 0 ? cx : 0);
    window->rect.bottom = window->rect.top + (cy > 0 ? cy : 0);
  }
  if ((flags & SWP_NOZORDER) == 0) {
    // Only HWND_TOPMOST and HWND_NOTOPMOST change anything; any other insertAfter leaves the
    // z-order group as it was.
    if (insertAfter == HWND_TOPMOST) window->topmost = true;
    if (insertAfter == HWND_NOTOPMOST) window->topmost = false;
  }
  // The frame is pushed even when SWP_NOMOVE and SWP_NOSIZE are both set.
  ApplyFrame(*window);
  if (flags & SWP_SHOWWINDOW) SetVisibleBit(*window, true);
  if (flags & SWP_HIDEWINDOW) SetVisibleBit(*window, false);
  // Activate skips hidden windows, so combining SWP_HIDEWINDOW with activation activates nothing.
  if ((flags & SWP_NOACTIVATE) == 0) Activate(hwnd, false);
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  std::shared_ptr<Window> window = LocalWindow(hwnd);
  if (!window || rect == nullptr) return FALSE;
  *rect = window->rect;
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  std::shared_ptr<Window> window = LocalWindow(hwnd);
  if (!window || rect == nullptr) return FALSE;
  const RECT client = ClientFromOuter(window->rect, window->style, window->exStyle);
  *rect = RECT{0, 0, client.right - client.left, client.bottom - client.top};
  return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmdShow) {
  if (IsRemoteWindow(hwnd)) return RemoteShowWindow(hwnd, cmdShow);
  std::shared_ptr<Window> window = LocalWindow(hwnd);
  if (!window) return FALSE;
  const bool wasVisible = (window->style & WS_VISIBLE) != 0;
  switch (cmdShow) {
    case SW_HIDE:
      SetVisibleBit(*window, false);
      break;
    // SW_SHOWMINNOACTIVE is handled like the other minimise commands, so it also sends WA_INACTIVE
    // through Minimise.
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      SetVisibleBit(*window, true);
      Minimise(hwnd, false);
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      SetVisibleBit(*window, true);
      // A minimised window is restored, which also activates it; otherwise it is only activated.
      if (window->minimised) {
        Restore(hwnd, false);
      } else {
        Activate(hwnd, false);
      }
      break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
      SetVisibleBit(*window, true);
      break;
    default:
      // Any other command, SW_SHOW among them, shows and activates the window; no case changes its
      // size.
      SetVisibleBit(*window, true);
      Activate(hwnd, false);
      break;
  }
  // As in Win32, the answer is the visibility before the call, not whether the command succeeded.
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::shared_ptr<Window> window = LocalWindow(hwnd);
  return window && (window->style & WS_VISIBLE) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  if (IsRemoteWindow(hwnd)) return RemoteIsIconic(hwnd);
  // FindWindowObject is used directly, so a window that is being destroyed still reports its
  // minimised state.
  std::shared_ptr<Window> window = FindWindowObject(hwnd);
  return window && window->minimised ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (IsRemoteWindow(hwnd)) return RemoteSetForeground(hwnd);
  std::shared_ptr<Window> window = LocalWindow(hwnd);
  // Hidden windows are refused with FALSE instead of being activated.
  if (!window || (window->style & WS_VISIBLE) == 0) return FALSE;
  Activate(hwnd, false);
  return TRUE;
}

HWND GetForegroundWindow() {
  std::lock_guard<std::mutex> guard(TheWindows().lock);
  return TheWindows().foreground;
}

// There is no separate active window per thread; the active window is the foreground.
HWND GetActiveWindow() { return GetForegroundWindow(); }

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  std::shared_ptr<Window> window = LocalWindow(hwnd);
  if (!window) return FALSE;
  window->title = WideString(text);
  Backend().SetTitle(hwnd, ToUtf8(window->title));
  PublishWindow(*window);
  return TRUE;
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount) {
  std::shared_ptr<Window> window = LocalWindow(hwnd);
  if (!window || text == nullptr || maxCount <= 0) return 0;
  // At most maxCount - 1 characters are copied, leaving room for the terminator. For example, the
  // title "Hello" with maxCount 3 gives "He" and returns 2.
  const std::size_t count = std::min<std::size_t>(window->title.size(), static_cast<std::size_t>(maxCount - 1));
  window->title.copy(text, count);
  text[count] = 0;
  return static_cast<int>(count);
}

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  // Only the icon bits of type reach the backend, and the answer is IDOK whenever the backend
  // reports the message shown, otherwise 0, whatever buttons were asked for.
  return Backend().ShowMessage(ToUtf8(WideString(caption)), ToUtf8(WideString(text)), type & 0xF0) ? IDOK : 0;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  const std::u16string wantedClass = WideString(className);
  const std::u16string wantedTitle = WideString(windowName);
  // A null className or windowName matches any window. Local windows are searched first, and the
  // first match in AllWindows order wins; remote windows are searched only when none matches.
  for (const std::shared_ptr<Window>& window : AllWindows()) {
    if (window->destroying) continue;
    if (className != nullptr && !SameName(window->className, wantedClass)) continue;
    if (windowName != nullptr && window->title != wantedTitle) continue;
    return window->handle;
  }
  return FindRemoteWindow(wantedClass, windowName != nullptr ? &wantedTitle : nullptr);
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      // Each query asks the backend again, so a change of display is seen at once. Unknown indices
      // answer 0.
      return Backend().QueryDisplay().screenWidth;
    case SM_CYSCREEN:
      return Backend().QueryDisplay().screenHeight;
    case SM_CYCAPTION:
      return FrameMetrics().captionHeight;
    case SM_CXBORDER:
      return FrameMetrics().borderX;
    case SM_CYBORDER:
      return FrameMetrics().borderY;
    case SM_CXFIXEDFRAME:
      return FrameMetrics().fixedFrameX;
    case SM_CYFIXEDFRAME:
      return FrameMetrics().fixedFrameY;
    case SM_CXSIZEFRAME:
      return FrameMetrics().sizeFrameX;
    case SM_CYSIZEFRAME:
      return FrameMetrics().sizeFrameY;
    case SM_CXPADDEDBORDER:
      return FrameMetrics().paddedBorder;
    default:
      return 0;
  }
}

BOOL SystemParametersInfoW(UINT action, UINT uiParam, LPVOID pvParam, UINT) {
  switch (action) {
    case SPI_GETWORKAREA:
      // Only the work area and the screen-saver flag are supported; other actions fail with
      // ERROR_INVALID_PARAMETER.
      if (pvParam == nullptr) return FALSE;
      *static_cast<RECT*>(pvParam) = Backend().QueryDisplay().workArea;
      return TRUE;
    case SPI_SETSCREENSAVEACTIVE: {
      // Recorded only: screen savers are the desktop's business here.
      std::lock_guard<std::mutex> guard(TheWindows().lock);
      TheWindows().screenSaverActive = uiParam != 0;
      return TRUE;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (rect == nullptr) return FALSE;
  // The same insets that ClientFromOuter subtracts are added here. With the menu FALSE the two
  // functions reverse each other, except where ClientFromOuter clamps.
  const RECT insets = FrameInsets(style, exStyle, menu);
  rect->left -= insets.left;
  rect->top -= insets.top;
  rect->right += insets.right;
  rect->bottom += insets.bottom;
  return TRUE;
}
