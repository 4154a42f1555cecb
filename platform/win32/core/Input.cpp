// Keyboard state, character translation, mouse-leave tracking and the cursor.
#include "platform/win32/core/Core.h"
#include "platform/win32/core/CoreInspect.h"

using namespace win32_core;

// Each cursor handle points at one entry of the fixed table below, which pairs the IDC_ number
// that LoadCursorW matches with the shape handed to the backend.
struct HCURSOR__ {
  int resource;
  Win32CursorShape shape;
};

namespace {

// The first entry, the arrow, stands for the current cursor while none has been set, so a fresh
// process reports resource 32512 and the Arrow shape.
HCURSOR__ cursors[] = {
    {32512, Win32CursorShape::Arrow}, {32645, Win32CursorShape::SizeNS}, {32649, Win32CursorShape::Hand},
    {32651, Win32CursorShape::Help},  {32648, Win32CursorShape::No},     {32644, Win32CursorShape::SizeWE},
};

// Bit 15 marks a key held, so the SHORT that GetKeyState returns is negative while the key is
// down.
constexpr std::uint16_t kDown = 0x8000;
// Bit 0 flips on each fresh press, which is how Caps Lock's on or off state is read.
constexpr std::uint16_t kToggled = 0x0001;

// Called with the input lock held.
void SetKeyLocked(std::array<std::uint16_t, 256>& keys, int virtualKey, bool down) {
  // Masking to the low byte keeps any int inside the 256-entry table.
  const int vk = virtualKey & 0xFF;
  // Only an up-to-down change flips the toggle bit; a second key-down without a release in between
  // leaves it alone.
  if (down && (keys[vk] & kDown) == 0) keys[vk] ^= kToggled;  // a press, not an auto-repeat
  keys[vk] = down ? (keys[vk] | kDown) : (keys[vk] & ~kDown);
  // The side-neutral keys are down while either side is: releasing one Shift
  // while the other is held leaves Shift down.
  const auto pair = [&](int generic, int left, int right) {
    const bool either = ((keys[left] | keys[right]) & kDown) != 0;
    // A side key's change sets the generic key to the combined state of both sides: releasing
    // VK_LSHIFT while VK_RSHIFT is held keeps VK_SHIFT down.
    if (vk == left || vk == right) {
      keys[generic] = either ? (keys[generic] | kDown) : (keys[generic] & ~kDown);
    } else if (vk == generic && !down && either) {
      keys[generic] |= kDown;
    }
  };
  pair(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  pair(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  pair(VK_MENU, VK_LMENU, VK_RMENU);
}

// The character a US keyboard gives for a key, or 0.
char16_t CharacterFor(int vk, bool shift, bool control, bool alt, bool capsLock) {
  // Ctrl with Alt is tested before Ctrl alone, so such keys never yield control characters.
  if (control && alt) return 0;  // AltGr: nothing on a US layout
  if (control) {
    // Ctrl+letter gives the control code: Ctrl+A is 1 and Ctrl+Z is 26.
    if (vk >= 'A' && vk <= 'Z') return static_cast<char16_t>(vk - 'A' + 1);
    if (vk == VK_BACK) return 0x7F;
    if (vk == VK_RETURN) return 0x0A;
    return 0;
  }
  switch (vk) {
    case VK_BACK:
      return 8;
    case VK_TAB:
      return 9;
    case VK_RETURN:
      return 13;
    case VK_ESCAPE:
      return 27;
    case VK_SPACE:
      return u' ';
    case VK_MULTIPLY:
      return u'*';
    case VK_ADD:
      return u'+';
    case VK_SUBTRACT:
      return u'-';
    case VK_DECIMAL:
      return u'.';
    case VK_DIVIDE:
      return u'/';
    default:
      break;
  }
  // Shift and Caps Lock cancel each other out: with both on, 'A' (65) becomes 65 + 32 = 97, 'a'.
  if (vk >= 'A' && vk <= 'Z') return static_cast<char16_t>(shift != capsLock ? vk : vk + 32);
  // Shifted digits index the string by digit: '2' gives '@' and '0' gives ')'.
  if (vk >= '0' && vk <= '9') return shift ? u")!@#$%^&*("[vk - '0'] : static_cast<char16_t>(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<char16_t>(u'0' + vk - VK_NUMPAD0);
  struct Oem {
    int vk;
    char16_t plain, shifted;
  };
  static constexpr Oem kOem[] = {
      {VK_OEM_1, u';', u':'},      {VK_OEM_PLUS, u'=', u'+'}, {VK_OEM_COMMA, u',', u'<'}, {VK_OEM_MINUS, u'-', u'_'},
      {VK_OEM_PERIOD, u'.', u'>'}, {VK_OEM_2, u'/', u'?'},    {VK_OEM_3, u'`', u'~'},     {VK_OEM_4, u'[', u'{'},
      {VK_OEM_5, u'\\', u'|'},     {VK_OEM_6, u']', u'}'},    {VK_OEM_7, u'\'', u'"'},
  };
  for (const Oem& oem : kOem) {
    if (oem.vk == vk) return shift ? oem.shifted : oem.plain;
  }
  return 0;
}

// A null cursor in the state reads as the arrow entry; this is called with the cursor lock held.
HCURSOR CurrentCursorLocked(CursorState& state) { return state.cursor ? state.cursor : &cursors[0]; }

}  // namespace

namespace win32_core {

void SetKey(int virtualKey, bool down) {
  std::lock_guard<std::mutex> guard(TheInput().lock);
  SetKeyLocked(TheInput().keys, virtualKey, down);
}

// PeekMessageW calls this only for messages it removes, so a peek that leaves a key message queued
// does not change key state.
void NoteKeyMessage(const MSG& msg) {
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      SetKey(static_cast<int>(msg.wParam), true);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      SetKey(static_cast<int>(msg.wParam), false);
      break;
    default:
      break;
  }
}

CursorSnapshot InspectCursor() {
  CursorState& state = TheCursor();
  std::lock_guard<std::mutex> guard(state.lock);
  CursorSnapshot snapshot;
  snapshot.showCount = state.showCount;
  const HCURSOR current = CurrentCursorLocked(state);
  snapshot.shape = current->shape;
  snapshot.resource = current->resource;
  return snapshot;
}

}  // namespace win32_core

// Any int is masked into the table, as in SetKeyLocked.
SHORT GetKeyState(int virtualKey) {
  std::lock_guard<std::mutex> guard(TheInput().lock);
  return static_cast<SHORT>(TheInput().keys[virtualKey & 0xFF]);
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  // Key messages marked as coming from the backend get no character here when the backend makes
  // characters itself.
  if (msg->lPrivate & kFromBackend) {
    Win32Backend* backend = BackendIfCreated();
    if (backend && backend->ProducesCharacters()) return FALSE;
  }
  bool shift, control, altDown, capsLock;
  {
    std::lock_guard<std::mutex> guard(TheInput().lock);
    const auto& keys = TheInput().keys;
    shift = (keys[VK_SHIFT] & kDown) != 0;
    control = (keys[VK_CONTROL] & kDown) != 0;
    altDown = (keys[VK_MENU] & kDown) != 0;
    // Caps Lock counts by its toggle bit, not by whether it is held.
    capsLock = (keys[VK_CAPITAL] & kToggled) != 0;
  }
  // Ctrl+Alt keys arrive as WM_KEYDOWN, so the Alt state comes from the table.
  const bool alt = msg->message == WM_SYSKEYDOWN;
  const char16_t ch =
      CharacterFor(static_cast<int>(msg->wParam & 0xFF), shift, control, alt || altDown, capsLock);
  // Keys without a character, such as F1 or arrow keys, post nothing and return FALSE.
  if (ch == 0) return FALSE;
  MSG character = *msg;
  character.message = alt ? WM_SYSCHAR : WM_CHAR;
  character.wParam = ch;
  // The mark is cleared so the character does not pass as a backend key message.
  character.lPrivate = 0;
  // At the front: the character is the very next message retrieved, before
  // the key-up that is already waiting.
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  std::lock_guard<std::mutex> guard(queue->lock);
  queue->posted.push_front(character);
  return TRUE;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track) {
  if (track == nullptr || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<Window> window = FindWindowObject(track->hwndTrack);
  if (!window) return FALSE;
  // TME_LEAVE arms leave tracking, and TME_LEAVE with TME_CANCEL disarms it; flags without
  // TME_LEAVE change nothing yet still return TRUE.
  if (track->dwFlags & TME_LEAVE) window->leaveArmed = (track->dwFlags & TME_CANCEL) == 0;
  return TRUE;
}

int ShowCursor(BOOL show) {
  CursorState& state = TheCursor();
  int count;
  bool changed;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    // The backend is told only when the count crosses zero: going from 0 to -1 hides the cursor,
    // while going from -1 to -2 makes no backend call.
    const bool was = state.showCount >= 0;
    state.showCount += show ? 1 : -1;
    count = state.showCount;
    changed = was != (count >= 0);
  }
  if (changed) Backend().SetCursorVisible(count >= 0);
  return count;
}

HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR name) {
  const auto id = reinterpret_cast<std::uintptr_t>(name);
  // Only system cursors load, with the IDC number passed as the pointer value; any module handle
  // fails.
  if (hInstance == nullptr) {
    for (HCURSOR__& cursor : cursors) {
      if (static_cast<std::uintptr_t>(cursor.resource) == id) return &cursor;
    }
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  CursorState& state = TheCursor();
  HCURSOR previous;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    previous = CurrentCursorLocked(state);
    // Only handles of LoadCursorW are accepted; a null one keeps the shape.
    bool known = false;
    // A handle from anywhere else, null included, leaves the state unchanged and returns the
    // current cursor.
    for (HCURSOR__& c : cursors) known = known || &c == cursor;
    if (!known) return previous;
    state.cursor = cursor;
  }
  // The backend is called after the lock is released.
  Backend().SetCursorShape(cursor->shape);
  return previous;
}

HCURSOR GetCursor() {
  std::lock_guard<std::mutex> guard(TheCursor().lock);
  return CurrentCursorLocked(TheCursor());
}
