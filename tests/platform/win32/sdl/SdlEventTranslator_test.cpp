/*
 * Tests SdlEventTranslator and KeyCodeFromSdl directly, with no window and no event queue. Each
 * case feeds SDL events to a fresh translator in order and compares the list of Win32Event records
 * it appends. Expected values follow Win32 conventions: key lParam bit fields, system keys under
 * Alt, the characters TranslateMessage would produce, UTF-16 from UTF-8 text, and button flags and
 * packed points for the mouse. Window-state events become bare kinds instead of messages.
 */
#include "platform/win32/sdl/SdlEventTranslator.h"

#include "platform/win32/sdl/SdlKeyMap.h"
#include "SdlEvents.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace win32sdl {

// gtest finds this printer by argument-dependent lookup, which is why it sits in Win32Event's
// namespace. The stream is put back to decimal so later output is not left in hex.
void PrintTo(const Win32Event& e, std::ostream* os) {
  *os << "{kind " << static_cast<int>(e.kind) << ", msg 0x" << std::hex << e.message << ", w 0x" << e.wParam
      << ", l 0x" << e.lParam << std::dec << "}";
}

namespace {

using namespace sdltest;
using Kind = Win32Event::Kind;

Win32Event Post(UINT message, WPARAM wParam, LPARAM lParam) { return {Kind::Post, message, wParam, lParam}; }
// A key-state record carries the sided virtual key in wParam and 1 or 0 for down or up in lParam,
// with no message.
Win32Event KeyState(int vk, bool down) { return {Kind::KeyState, 0, static_cast<WPARAM>(vk), down ? 1 : 0}; }

// Key lParam flags as Win32 defines them. Bit 30 is the previous state, and it alone marks an
// auto-repeat.
constexpr LPARAM kDown = 0;
constexpr LPARAM kRepeat = 0x40000000;
// A release sets both bit 31 (transition) and bit 30 (was down).
constexpr LPARAM kUp = 0xC0000000;
// Bit 29 is the context code, set while Alt is held.
constexpr LPARAM kAlt = 0x20000000;
// Bit 24 marks an extended key.
constexpr LPARAM kExt = 0x01000000;

// Packs a repeat count of 1, the scan code in bits 16-23 and the flags. For example, KeyBits(0x1E,
// kRepeat) is 0x401E0001.
LPARAM KeyBits(int scan, LPARAM flags) { return 1 | (static_cast<LPARAM>(scan) << 16) | flags; }

struct Case {
  std::string name;
  std::vector<SDL_Event> events;
  std::vector<Win32Event> expected;
};

// All events go through one translator, so state it keeps between events applies within a case.
// That state includes the lParam of the last key, held buttons and modifiers.
std::vector<Win32Event> TranslateAll(SdlEventTranslator& translator, const std::vector<SDL_Event>& events) {
  std::vector<Win32Event> out;
  for (const SDL_Event& e : events) translator.Translate(e, out);
  return out;
}

// A new translator per case keeps one case's held keys and buttons from reaching the next.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SdlEventTranslator translator;
    EXPECT_EQ(TranslateAll(translator, c.events), c.expected);
  }
}

// Scan codes come from the SDL scancode: Q's position gives 0x10 even when the layout makes it
// 'a'. A letter's virtual key follows the keysym, while digit-row keys keep their digit code under
// any symbol. Keys with no mapping, such as Caps Lock here, produce nothing. A modifier emits its
// sided key state before the generic-code message.
TEST(SdlEventTranslator, KeysBecomeKeyMessagesWithWindowsBits) {
  RunCases({
      {"letter down", {Key(SDL_KEYDOWN, SDL_SCANCODE_A, 'a', 0)}, {Post(WM_KEYDOWN, 'A', KeyBits(0x1E, kDown))}},
      {"auto-repeat sets bit 30, count stays 1",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_A, 'a', 0, 1)},
       {Post(WM_KEYDOWN, 'A', KeyBits(0x1E, kRepeat))}},
      {"letter up", {Key(SDL_KEYUP, SDL_SCANCODE_A, 'a', 0)}, {Post(WM_KEYUP, 'A', KeyBits(0x1E, kUp))}},
      {"letter follows the layout",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_Q, 'a', 0)},
       {Post(WM_KEYDOWN, 'A', KeyBits(0x10, kDown))}},
      {"digit row keeps its code under symbols",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_1, '&', 0)},
       {Post(WM_KEYDOWN, '1', KeyBits(0x02, kDown))}},
      {"F5", {Key(SDL_KEYDOWN, SDL_SCANCODE_F5, SDLK_F5, 0)}, {Post(WM_KEYDOWN, 0x74, KeyBits(0x3F, kDown))}},
      {"F20", {Key(SDL_KEYDOWN, SDL_SCANCODE_F20, SDLK_F20, 0)}, {Post(WM_KEYDOWN, 0x83, KeyBits(0x6B, kDown))}},
      {"arrow is extended",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_LEFT, SDLK_LEFT, 0)},
       {Post(WM_KEYDOWN, VK_LEFT, KeyBits(0x4B, kExt))}},
      {"keypad 7", {Key(SDL_KEYDOWN, SDL_SCANCODE_KP_7, SDLK_KP_7, 0)}, {Post(WM_KEYDOWN, 0x67, KeyBits(0x47, 0))}},
      {"keypad divide", {Key(SDL_KEYDOWN, SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, 0)},
       {Post(WM_KEYDOWN, 0x6F, KeyBits(0x35, kExt))}},
      {"OEM keys", {Key(SDL_KEYDOWN, SDL_SCANCODE_SEMICOLON, ';', 0), Key(SDL_KEYDOWN, SDL_SCANCODE_APOSTROPHE, '\'', 0)},
       {Post(WM_KEYDOWN, 0xBA, KeyBits(0x27, 0)), Post(WM_KEYDOWN, 0xDE, KeyBits(0x28, 0))}},
      {"Home reaches the window as on Windows",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_HOME, SDLK_HOME, 0)},
       {Post(WM_KEYDOWN, VK_HOME, KeyBits(0x47, kExt))}},
      {"key without a virtual key", {Key(SDL_KEYDOWN, SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, 0)}, {}},
      {"right Ctrl: generic code, sided state, extended",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL)},
       {KeyState(VK_RCONTROL, true), Post(WM_KEYDOWN, VK_CONTROL, KeyBits(0x1D, kExt))}},
      {"left Shift up",
       {Key(SDL_KEYUP, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0)},
       {KeyState(VK_LSHIFT, false), Post(WM_KEYUP, VK_SHIFT, KeyBits(0x2A, kUp))}},
  });
}

// The Alt key's own release keeps bit 29 and stays WM_SYSKEYUP, even though the release event has
// no Alt modifier. Either Alt makes a system key, but Ctrl together with Alt does not, and that
// combination types no character either.
TEST(SdlEventTranslator, AltMakesSystemKeys) {
  const Uint16 lalt = KMOD_LALT;
  RunCases({
      {"Alt alone down and up",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, lalt), Key(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT, 0)},
       {KeyState(VK_LMENU, true), Post(WM_SYSKEYDOWN, VK_MENU, KeyBits(0x38, kAlt)), KeyState(VK_LMENU, false),
        Post(WM_SYSKEYUP, VK_MENU, KeyBits(0x38, kAlt | kUp))}},
      {"Alt+F4", {Key(SDL_KEYDOWN, SDL_SCANCODE_F4, SDLK_F4, lalt)}, {Post(WM_SYSKEYDOWN, 0x73, KeyBits(0x3E, kAlt))}},
      {"Alt+Enter makes no character",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, lalt)},
       {Post(WM_SYSKEYDOWN, VK_RETURN, KeyBits(0x1C, kAlt))}},
      {"Alt+Enter released", {Key(SDL_KEYUP, SDL_SCANCODE_RETURN, SDLK_RETURN, lalt)},
       {Post(WM_SYSKEYUP, VK_RETURN, KeyBits(0x1C, kAlt | kUp))}},
      {"right Alt too", {Key(SDL_KEYDOWN, SDL_SCANCODE_X, 'x', KMOD_RALT)}, {Post(WM_SYSKEYDOWN, 'X', KeyBits(0x2D, kAlt))}},
      {"Ctrl+Alt is not a system key and types no control character",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_A, 'a', KMOD_LCTRL | KMOD_LALT)},
       {Post(WM_KEYDOWN, 'A', KeyBits(0x1E, 0))}},
  });
}

// A character is only emitted for the cases shown. Ctrl+letter gives the letter's alphabet
// position (V is 22, A is 1). Text without a preceding key uses an lParam of 1, and characters
// outside the BMP become two UTF-16 units. Each malformed piece becomes one U+FFFD: the lone 0xFF,
// then the truncated E2 82 at the end. Text typed while Alt or Ctrl alone is held is dropped. Ctrl
// together with right Alt types the text with the key's lParam.
TEST(SdlEventTranslator, CharactersFollowTranslateMessage) {
  const LPARAM enterDown = KeyBits(0x1C, 0);
  RunCases({
      {"Backspace, Tab, Enter, Escape",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0), Key(SDL_KEYDOWN, SDL_SCANCODE_TAB, SDLK_TAB, 0),
        Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, 0), Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0)},
       {Post(WM_KEYDOWN, VK_BACK, KeyBits(0x0E, 0)), Post(WM_CHAR, 8, KeyBits(0x0E, 0)),
        Post(WM_KEYDOWN, VK_TAB, KeyBits(0x0F, 0)), Post(WM_CHAR, 9, KeyBits(0x0F, 0)),
        Post(WM_KEYDOWN, VK_RETURN, enterDown), Post(WM_CHAR, 13, enterDown),
        Post(WM_KEYDOWN, VK_ESCAPE, KeyBits(0x01, 0)), Post(WM_CHAR, 27, KeyBits(0x01, 0))}},
      {"keypad Enter", {Key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0)},
       {Post(WM_KEYDOWN, VK_RETURN, KeyBits(0x1C, kExt)), Post(WM_CHAR, 13, KeyBits(0x1C, kExt))}},
      {"repeated Backspace repeats the character",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, 1)},
       {Post(WM_KEYDOWN, VK_BACK, KeyBits(0x0E, kRepeat)), Post(WM_CHAR, 8, KeyBits(0x0E, kRepeat))}},
      {"Ctrl+letter", {Key(SDL_KEYDOWN, SDL_SCANCODE_V, 'v', KMOD_LCTRL)},
       {Post(WM_KEYDOWN, 'V', KeyBits(0x2F, 0)), Post(WM_CHAR, 22, KeyBits(0x2F, 0))}},
      {"Ctrl+Shift+letter", {Key(SDL_KEYDOWN, SDL_SCANCODE_A, 'a', KMOD_RCTRL | KMOD_LSHIFT)},
       {Post(WM_KEYDOWN, 'A', KeyBits(0x1E, 0)), Post(WM_CHAR, 1, KeyBits(0x1E, 0))}},
      {"Ctrl+Enter is a line feed, Ctrl+Backspace DEL, Ctrl+Tab nothing",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL),
        Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LCTRL),
        Key(SDL_KEYDOWN, SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LCTRL)},
       {Post(WM_KEYDOWN, VK_RETURN, enterDown), Post(WM_CHAR, 10, enterDown),
        Post(WM_KEYDOWN, VK_BACK, KeyBits(0x0E, 0)), Post(WM_CHAR, 0x7F, KeyBits(0x0E, 0)),
        Post(WM_KEYDOWN, VK_TAB, KeyBits(0x0F, 0))}},
      {"text carries the lParam of its key",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_A, 'a', KMOD_LSHIFT), Text("A")},
       {Post(WM_KEYDOWN, 'A', KeyBits(0x1E, 0)), Post(WM_CHAR, 'A', KeyBits(0x1E, 0))}},
      {"text without a key", {Text("ab")}, {Post(WM_CHAR, 'a', 1), Post(WM_CHAR, 'b', 1)}},
      {"two-byte UTF-8", {Text("\xC3\xA9")}, {Post(WM_CHAR, 0xE9, 1)}},
      {"outside the BMP: a surrogate pair, two messages",
       {Text("\xF0\x9F\x98\x80")},
       {Post(WM_CHAR, 0xD83D, 1), Post(WM_CHAR, 0xDE00, 1)}},
      {"malformed UTF-8 becomes U+FFFD", {Text("\xFF" "a\xE2\x82")},
       {Post(WM_CHAR, 0xFFFD, 1), Post(WM_CHAR, 'a', 1), Post(WM_CHAR, 0xFFFD, 1)}},
      // C0 never starts a sequence, so it and the byte after it are one U+FFFD each.
      {"overlong and surrogate encodings are refused", {Text("\xC0\xAF\xED\xA0\x80")},
       {Post(WM_CHAR, 0xFFFD, 1), Post(WM_CHAR, 0xFFFD, 1), Post(WM_CHAR, 0xFFFD, 1)}},
      {"left Alt held: system characters, no WM_CHAR",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_A, 'a', KMOD_LALT), Text("a")},
       {Post(WM_SYSKEYDOWN, 'A', KeyBits(0x1E, kAlt))}},
      {"Ctrl held: no text beyond the control character",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_1, '1', KMOD_LCTRL), Text("1")},
       {Post(WM_KEYDOWN, '1', KeyBits(0x02, 0))}},
      {"Ctrl+Alt (AltGr) types text",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_Q, 'q', KMOD_LCTRL | KMOD_RALT), Text("@")},
       {Post(WM_KEYDOWN, 'Q', KeyBits(0x10, 0)), Post(WM_CHAR, '@', KeyBits(0x10, 0))}},
  });
}

// Coordinates are packed as 16-bit words, so -3 is stored as its low word. Release messages carry
// no button flag because nothing is held afterwards. A click count of 2 gives a double-click
// message, while 3 gives a plain press again. X buttons produce nothing. The Shift flag on the
// move comes from the earlier key event, because the motion event itself carries no modifiers.
TEST(SdlEventTranslator, MouseButtonsAndMoves) {
  const LPARAM at_10_20 = MAKELPARAM(10, 20);
  RunCases({
      {"move with a negative (captured) coordinate",
       {Motion(-3, 700)},
       {Post(WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(-3), 700))}},
      {"left press, release",
       {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 10, 20), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 10, 20)},
       {Post(WM_LBUTTONDOWN, MK_LBUTTON, at_10_20), Post(WM_LBUTTONUP, 0, at_10_20)}},
      {"left double click, then a plain press again",
       {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 10, 20), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 2, 10, 20),
        Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 10, 20)},
       {Post(WM_LBUTTONDBLCLK, MK_LBUTTON, at_10_20), Post(WM_LBUTTONUP, 0, at_10_20),
        Post(WM_LBUTTONDOWN, MK_LBUTTON, at_10_20)}},
      {"right press and double click",
       {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 10, 20), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 10, 20),
        Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 2, 10, 20)},
       {Post(WM_RBUTTONDOWN, MK_RBUTTON, at_10_20), Post(WM_RBUTTONUP, 0, at_10_20),
        Post(WM_RBUTTONDBLCLK, MK_RBUTTON, at_10_20)}},
      {"middle press and double click",
       {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 10, 20), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 1, 10, 20),
        Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 2, 10, 20)},
       {Post(WM_MBUTTONDOWN, MK_MBUTTON, at_10_20), Post(WM_MBUTTONUP, 0, at_10_20),
        Post(WM_MBUTTONDBLCLK, MK_MBUTTON, at_10_20)}},
      {"extra buttons have no message", {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 10, 20)}, {}},
      {"move while dragging with Shift",
       {Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), Motion(10, 20, SDL_BUTTON_LMASK)},
       {KeyState(VK_LSHIFT, true), Post(WM_KEYDOWN, VK_SHIFT, KeyBits(0x2A, 0)),
        Post(WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, at_10_20)}},
  });
}

// The last pair of sizes is twice the middle pair, so points double: (100,50) becomes (200,100).
// The corner (639,479) maps to (1278,958) rather than the last drawable pixel.
TEST(SdlEventTranslator, MousePointsAreDrawablePixels) {
  SdlEventTranslator translator;
  translator.SetGeometry(0, 0, 640, 480, 1280, 960);
  std::vector<Win32Event> out = TranslateAll(translator, {Motion(100, 50), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 639, 479)});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(GET_X_LPARAM(out[0].lParam), 200);
  EXPECT_EQ(GET_Y_LPARAM(out[0].lParam), 100);
  EXPECT_EQ(GET_X_LPARAM(out[1].lParam), 1278);
  EXPECT_EQ(GET_Y_LPARAM(out[1].lParam), 958);
}

// Each notch is 120, and a flipped direction negates it. A zero step sends nothing, and 1000
// notches are held at 32767 instead of 120000. The low word of wParam is 0 because no buttons are
// down. The point is the first pair given to SetGeometry plus the mouse position: 100+30 and
// 50+40.
TEST(SdlEventTranslator, WheelNotchesAreMultiplesOf120AtTheScreenPoint) {
  struct WheelCase {
    int y;
    Uint32 direction;
    int expectedDelta;  // 0: no message
  } cases[] = {
      {1, SDL_MOUSEWHEEL_NORMAL, 120},    {-1, SDL_MOUSEWHEEL_NORMAL, -120}, {2, SDL_MOUSEWHEEL_NORMAL, 240},
      {1, SDL_MOUSEWHEEL_FLIPPED, -120},  {0, SDL_MOUSEWHEEL_NORMAL, 0},     {1000, SDL_MOUSEWHEEL_NORMAL, 32767},
  };
  for (const WheelCase& c : cases) {
    SCOPED_TRACE(c.y);
    SdlEventTranslator translator;
    translator.SetGeometry(100, 50, 640, 480, 640, 480);
    std::vector<Win32Event> out = TranslateAll(translator, {Wheel(c.y, c.direction, 30, 40)});
    if (c.expectedDelta == 0) {
      EXPECT_TRUE(out.empty());
      continue;
    }
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, static_cast<UINT>(WM_MOUSEWHEEL));
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(out[0].wParam), c.expectedDelta);
    EXPECT_EQ(LOWORD(out[0].wParam), 0);
    EXPECT_EQ(GET_X_LPARAM(out[0].lParam), 130);
    EXPECT_EQ(GET_Y_LPARAM(out[0].lParam), 90);
  }
}

// Only the move carries data, with the new position packed into lParam's two 16-bit words. Close
// becomes a sent WM_CLOSE, while quit is its own kind with no close request.
TEST(SdlEventTranslator, WindowStateAndClose) {
  RunCases({
      {"focus gained", {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)}, {{Kind::FocusGained}}},
      {"focus lost", {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}, {{Kind::FocusLost}}},
      {"minimised", {WindowEvent(SDL_WINDOWEVENT_MINIMIZED)}, {{Kind::Minimised}}},
      {"restored", {WindowEvent(SDL_WINDOWEVENT_RESTORED)}, {{Kind::Restored}}},
      {"exposed", {WindowEvent(SDL_WINDOWEVENT_EXPOSED)}, {{Kind::Exposed}}},
      {"pointer left", {WindowEvent(SDL_WINDOWEVENT_LEAVE)}, {{Kind::MouseLeft}}},
      {"moved", {WindowEvent(SDL_WINDOWEVENT_MOVED, -8, 30)},
       {{Kind::Moved, 0, 0, MAKELPARAM(static_cast<WORD>(-8), 30)}}},
      {"the window's close event is the close box", {WindowEvent(SDL_WINDOWEVENT_CLOSE)}, {{Kind::Send, WM_CLOSE, 0, 0}}},
      {"quit (the signals) ends the program without a close request", {Quit()}, {{Kind::Quit}}},
  });
}

// Checks each virtual key across the mapped ranges and the sided codes of modifiers. Scancodes
// below 0 and at SDL_NUM_SCANCODES must map to 0, so the lookup is expected to reject both ends of
// its range.
TEST(SdlKeyMap, EveryKeyTheEngineNamesHasItsCode) {
  struct {
    SDL_Scancode scancode;
    SDL_Keycode sym;
    int vk;
  } keys[] = {
      {SDL_SCANCODE_SPACE, ' ', 0x20},          {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0x21},
      {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0x22}, {SDL_SCANCODE_UP, SDLK_UP, 0x26},
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0x27},   {SDL_SCANCODE_DOWN, SDLK_DOWN, 0x28},
      {SDL_SCANCODE_DELETE, SDLK_DELETE, 0x2E}, {SDL_SCANCODE_0, '0', 0x30},
      {SDL_SCANCODE_9, '9', 0x39},              {SDL_SCANCODE_Z, 'z', 0x5A},
      {SDL_SCANCODE_KP_0, SDLK_KP_0, 0x60},     {SDL_SCANCODE_KP_9, SDLK_KP_9, 0x69},
      {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, 0x6A}, {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 0x6B},
      {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 0x6D}, {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0x6E},
      {SDL_SCANCODE_F1, SDLK_F1, 0x70},         {SDL_SCANCODE_F12, SDLK_F12, 0x7B},
      {SDL_SCANCODE_F13, SDLK_F13, 0x7C},       {SDL_SCANCODE_EQUALS, '=', 0xBB},
      {SDL_SCANCODE_COMMA, ',', 0xBC},          {SDL_SCANCODE_MINUS, '-', 0xBD},
      {SDL_SCANCODE_PERIOD, '.', 0xBE},         {SDL_SCANCODE_SLASH, '/', 0xBF},
      {SDL_SCANCODE_GRAVE, '`', 0xC0},          {SDL_SCANCODE_BACKSLASH, '\\', 0xDC},
      {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0x10}, {SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0x11},
      {SDL_SCANCODE_RALT, SDLK_RALT, 0x12},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(SDL_GetScancodeName(k.scancode));
    EXPECT_EQ(KeyCodeFromSdl(k.scancode, k.sym).vk, k.vk);
  }
  EXPECT_EQ(KeyCodeFromSdl(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT).sidedVk, 0xA1);
  EXPECT_EQ(KeyCodeFromSdl(SDL_SCANCODE_LALT, SDLK_LALT).sidedVk, 0xA4);
  EXPECT_EQ(KeyCodeFromSdl(static_cast<SDL_Scancode>(-1), 0).vk, 0);
  EXPECT_EQ(KeyCodeFromSdl(SDL_NUM_SCANCODES, 0).vk, 0);
}

}  // namespace
}  // namespace win32sdl
