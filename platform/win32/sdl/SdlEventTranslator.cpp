#include "platform/win32/sdl/SdlEventTranslator.h"

#include "platform/posix/Text.h"
#include "platform/win32/sdl/SdlKeyMap.h"

#include <SDL2/SDL_version.h>

#include <algorithm>
#include <climits>

namespace win32sdl {
namespace {

constexpr DWORD kKeyExtended = 1u << 24;
constexpr DWORD kKeyContextAlt = 1u << 29;
constexpr DWORD kKeyWasDown = 1u << 30;
constexpr DWORD kKeyReleased = 1u << 31;

using Kind = Win32Event::Kind;

LPARAM PackPoint(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

struct ButtonMessages {
  UINT down;
  UINT up;
  UINT doubleClick;
};

bool ButtonMessagesFor(Uint8 button, ButtonMessages& messages) {
  switch (button) {
    case SDL_BUTTON_LEFT: messages = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}; return true;
    case SDL_BUTTON_RIGHT: messages = {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK}; return true;
    case SDL_BUTTON_MIDDLE: messages = {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK}; return true;
    default: return false;  // the extra buttons have no message the engine handles
  }
}

// The character TranslateMessage adds for a key-down that types no text
// (SDL's text input leaves control characters out), as a US keyboard
// layout gives them; 0 for none.
char16_t ControlCharacter(std::uint8_t vk, bool ctrl) {
  switch (vk) {
    case VK_BACK: return ctrl ? 0x7F : 0x08;
    case VK_TAB: return ctrl ? 0 : 0x09;
    case VK_RETURN: return ctrl ? 0x0A : 0x0D;
    case VK_ESCAPE: return 0x1B;
    default: break;
  }
  if (ctrl && vk >= 'A' && vk <= 'Z') return static_cast<char16_t>(vk - 'A' + 1);
  return 0;
}

}  // namespace

void SdlEventTranslator::SetGeometry(int clientX, int clientY, int windowWidth, int windowHeight,
                                     int drawableWidth, int drawableHeight) {
  mClientX = clientX;
  mClientY = clientY;
  mWindowWidth = windowWidth;
  mWindowHeight = windowHeight;
  mDrawableWidth = drawableWidth;
  mDrawableHeight = drawableHeight;
}

LPARAM SdlEventTranslator::ClientPoint(int x, int y) const {
  // 64-bit products: a large drawable times a far captured point must not overflow.
  if (mWindowWidth > 0 && mDrawableWidth > 0)
    x = static_cast<int>(static_cast<long long>(x) * mDrawableWidth / mWindowWidth);
  if (mWindowHeight > 0 && mDrawableHeight > 0)
    y = static_cast<int>(static_cast<long long>(y) * mDrawableHeight / mWindowHeight);
  return PackPoint(x, y);
}

WPARAM SdlEventTranslator::MouseKeyFlags() const {
  WPARAM flags = 0;
  if (mButtons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
  if (mButtons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
  if (mButtons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
  if (mMod & KMOD_SHIFT) flags |= MK_SHIFT;
  if (mMod & KMOD_CTRL) flags |= MK_CONTROL;
  return flags;
}

void SdlEventTranslator::Translate(const SDL_Event& event, std::vector<Win32Event>& out) {
  switch (event.type) {
    case SDL_QUIT:
      // SIGINT and SIGTERM (the backend keeps the window manager's close out
      // of it): the program ends without asking.
      out.push_back({Kind::Quit});
      break;
    case SDL_WINDOWEVENT:
      TranslateWindowEvent(event.window, out);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      TranslateKey(event.key, out);
      break;
    case SDL_TEXTINPUT:
      TranslateText(event.text.text, out);
      break;
    case SDL_MOUSEMOTION:
      mButtons = event.motion.state;
      mLastX = event.motion.x;
      mLastY = event.motion.y;
      out.push_back({Kind::Post, WM_MOUSEMOVE, MouseKeyFlags(), ClientPoint(mLastX, mLastY)});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      ButtonMessages messages;
      if (!ButtonMessagesFor(event.button.button, messages)) break;
      mLastX = event.button.x;
      mLastY = event.button.y;
      UINT message;
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        mButtons |= SDL_BUTTON(event.button.button);
        // Windows reports the second press of a quick series as a double
        // click and the third as a plain press again.
        message = (event.button.clicks >= 2 && event.button.clicks % 2 == 0) ? messages.doubleClick
                                                                             : messages.down;
      } else {
        mButtons &= ~SDL_BUTTON(event.button.button);
        message = messages.up;
      }
      out.push_back({Kind::Post, message, MouseKeyFlags(), ClientPoint(mLastX, mLastY)});
      break;
    }
    case SDL_MOUSEWHEEL: {
      long long notches = event.wheel.y;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches == 0) break;
      // Several notches in one event stay one message, as a fast wheel gives
      // on Windows; the delta saturates at what its 16 bits hold.
      const long long delta = std::clamp(notches * WHEEL_DELTA, static_cast<long long>(SHRT_MIN),
                                         static_cast<long long>(SHRT_MAX));
#if SDL_VERSION_ATLEAST(2, 26, 0)
      mLastX = event.wheel.mouseX;
      mLastY = event.wheel.mouseY;
#endif
      const WPARAM wParam =
          MAKEWPARAM(static_cast<WORD>(MouseKeyFlags()), static_cast<WORD>(static_cast<SHORT>(delta)));
      // Unlike the other mouse messages, the wheel's point is on the screen.
      out.push_back({Kind::Post, WM_MOUSEWHEEL, wParam, PackPoint(mClientX + mLastX, mClientY + mLastY)});
      break;
    }
    default:
      break;
  }
}

void SdlEventTranslator::TranslateKey(const SDL_KeyboardEvent& key, std::vector<Win32Event>& out) {
  const bool down = key.type == SDL_KEYDOWN;
  mMod = key.keysym.mod;
  const KeyCode code = KeyCodeFromSdl(key.keysym.scancode, key.keysym.sym);
  if (code.vk == 0) return;

  // Alt makes system keys, unless Ctrl is held too (Ctrl+Alt is AltGr on
  // Windows and types characters). The Alt key's own release is a system key.
  const bool altHeld = (mMod & KMOD_ALT) != 0;
  const bool ctrlHeld = (mMod & KMOD_CTRL) != 0;
  const bool isAlt = code.vk == VK_MENU;
  const bool system = !ctrlHeld && (altHeld || isAlt);

  DWORD bits = 1;  // repeat count: SDL reports every auto-repeat as its own event
  bits |= static_cast<DWORD>(code.scanCode) << 16;
  if (code.extended) bits |= kKeyExtended;
  if (system) bits |= kKeyContextAlt;
  if (!down || key.repeat) bits |= kKeyWasDown;
  if (!down) bits |= kKeyReleased;
  const LPARAM lParam = static_cast<LPARAM>(bits);

  // A message carries only the generic Shift/Control/Alt code; the sided
  // state behind GetKeyState(VK_LSHIFT ...) is set beside it.
  if (code.sidedVk != code.vk)
    out.push_back({Kind::KeyState, 0, static_cast<WPARAM>(code.sidedVk), down ? 1 : 0});

  UINT message;
  if (down) message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
  else message = system ? WM_SYSKEYUP : WM_KEYUP;
  out.push_back({Kind::Post, message, static_cast<WPARAM>(code.vk), lParam});

  if (down) {
    mLastKeyLParam = lParam;
    // System keys make system characters, which the window procedure never
    // sees as text, and Ctrl+Alt types only what AltGr puts on a key.
    if (!system && !altHeld) {
      if (char16_t c = ControlCharacter(code.vk, ctrlHeld)) out.push_back({Kind::Post, WM_CHAR, c, lParam});
    }
  }
}

void SdlEventTranslator::TranslateText(const char* utf8, std::vector<Win32Event>& out) {
  // Text typed with modifiers follows Windows: with Ctrl alone only the
  // control characters of the key-down (above) exist; with the left Alt alone
  // they are system characters, which the window procedure never sees as
  // text. Ctrl+Alt, and the right Alt alone (AltGr here), type text.
  const bool ctrl = (mMod & KMOD_CTRL) != 0;
  const bool alt = (mMod & KMOD_ALT) != 0;
  if ((ctrl && !alt) || ((mMod & KMOD_LALT) && !ctrl)) return;
  for (char16_t unit : platform_posix::ToUtf16(utf8)) out.push_back({Kind::Post, WM_CHAR, unit, mLastKeyLParam});
}

void SdlEventTranslator::TranslateWindowEvent(const SDL_WindowEvent& window, std::vector<Win32Event>& out) {
  switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back({Kind::FocusGained}); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back({Kind::FocusLost}); break;
    case SDL_WINDOWEVENT_MINIMIZED: out.push_back({Kind::Minimised}); break;
    case SDL_WINDOWEVENT_RESTORED: out.push_back({Kind::Restored}); break;
    case SDL_WINDOWEVENT_EXPOSED: out.push_back({Kind::Exposed}); break;
    case SDL_WINDOWEVENT_LEAVE: out.push_back({Kind::MouseLeft}); break;
    // The close box: the close request, so the game can ask the player.
    case SDL_WINDOWEVENT_CLOSE: out.push_back({Kind::Send, WM_CLOSE, 0, 0}); break;
    case SDL_WINDOWEVENT_MOVED:
      mClientX = window.data1;
      mClientY = window.data2;
      out.push_back({Kind::Moved, 0, 0, PackPoint(window.data1, window.data2)});
      break;
    default:
      // Size changes are read by the owner, which sets the geometry.
      break;
  }
}

}  // namespace win32sdl
