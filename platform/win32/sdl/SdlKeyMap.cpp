/*
 * Maps an SDL key event to the Windows-style key code that the event translator packs into key
 * messages. Each physical key's virtual key, sided virtual key, scan code and extended flag come
 * from a compile-time table indexed by scancode. For keys in the letter and punctuation block, the
 * layout's character then overrides the virtual key, while the scan code stays that of the
 * position. Scancodes outside the list produce a value-initialised code.
 */
#include "platform/win32/sdl/SdlKeyMap.h"

#include <array>

namespace win32sdl {
namespace {

// Pairs a scancode with its code; used only to build the lookup table.
struct PositionEntry {
  SDL_Scancode scancode;
  KeyCode code;
};

// Keys the engine can tell apart, plus the few it names as ignored (Home, End,
// Insert, the brackets), so their messages look as they do on Windows.
constexpr PositionEntry kPositions[] = {
    {SDL_SCANCODE_BACKSPACE, {0x08, 0x08, 0x0E, false}},
    {SDL_SCANCODE_TAB, {0x09, 0x09, 0x0F, false}},
    {SDL_SCANCODE_RETURN, {0x0D, 0x0D, 0x1C, false}},
    {SDL_SCANCODE_KP_ENTER, {0x0D, 0x0D, 0x1C, true}},
    {SDL_SCANCODE_LSHIFT, {0x10, 0xA0, 0x2A, false}},
    {SDL_SCANCODE_RSHIFT, {0x10, 0xA1, 0x36, false}},
    {SDL_SCANCODE_LCTRL, {0x11, 0xA2, 0x1D, false}},
    {SDL_SCANCODE_RCTRL, {0x11, 0xA3, 0x1D, true}},
    {SDL_SCANCODE_LALT, {0x12, 0xA4, 0x38, false}},
    {SDL_SCANCODE_RALT, {0x12, 0xA5, 0x38, true}},
    {SDL_SCANCODE_ESCAPE, {0x1B, 0x1B, 0x01, false}},
    {SDL_SCANCODE_SPACE, {0x20, 0x20, 0x39, false}},
    {SDL_SCANCODE_PAGEUP, {0x21, 0x21, 0x49, true}},
    {SDL_SCANCODE_PAGEDOWN, {0x22, 0x22, 0x51, true}},
    {SDL_SCANCODE_END, {0x23, 0x23, 0x4F, true}},
    {SDL_SCANCODE_HOME, {0x24, 0x24, 0x47, true}},
    {SDL_SCANCODE_LEFT, {0x25, 0x25, 0x4B, true}},
    {SDL_SCANCODE_UP, {0x26, 0x26, 0x48, true}},
    {SDL_SCANCODE_RIGHT, {0x27, 0x27, 0x4D, true}},
    {SDL_SCANCODE_DOWN, {0x28, 0x28, 0x50, true}},
    {SDL_SCANCODE_INSERT, {0x2D, 0x2D, 0x52, true}},
    {SDL_SCANCODE_DELETE, {0x2E, 0x2E, 0x53, true}},
    {SDL_SCANCODE_1, {0x31, 0x31, 0x02, false}},
    {SDL_SCANCODE_2, {0x32, 0x32, 0x03, false}},
    {SDL_SCANCODE_3, {0x33, 0x33, 0x04, false}},
    {SDL_SCANCODE_4, {0x34, 0x34, 0x05, false}},
    {SDL_SCANCODE_5, {0x35, 0x35, 0x06, false}},
    {SDL_SCANCODE_6, {0x36, 0x36, 0x07, false}},
    {SDL_SCANCODE_7, {0x37, 0x37, 0x08, false}},
    {SDL_SCANCODE_8, {0x38, 0x38, 0x09, false}},
    {SDL_SCANCODE_9, {0x39, 0x39, 0x0A, false}},
    {SDL_SCANCODE_0, {0x30, 0x30, 0x0B, false}},
    {SDL_SCANCODE_Q, {'Q', 'Q', 0x10, false}},
    {SDL_SCANCODE_W, {'W', 'W', 0x11, false}},
    {SDL_SCANCODE_E, {'E', 'E', 0x12, false}},
    {SDL_SCANCODE_R, {'R', 'R', 0x13, false}},
    {SDL_SCANCODE_T, {'T', 'T', 0x14, false}},
    {SDL_SCANCODE_Y, {'Y', 'Y', 0x15, false}},
    {SDL_SCANCODE_U, {'U', 'U', 0x16, false}},
    {SDL_SCANCODE_I, {'I', 'I', 0x17, false}},
    {SDL_SCANCODE_O, {'O', 'O', 0x18, false}},
    {SDL_SCANCODE_P, {'P', 'P', 0x19, false}},
    {SDL_SCANCODE_A, {'A', 'A', 0x1E, false}},
    {SDL_SCANCODE_S, {'S', 'S', 0x1F, false}},
    {SDL_SCANCODE_D, {'D', 'D', 0x20, false}},
    {SDL_SCANCODE_F, {'F', 'F', 0x21, false}},
    {SDL_SCANCODE_G, {'G', 'G', 0x22, false}},
    {SDL_SCANCODE_H, {'H', 'H', 0x23, false}},
    {SDL_SCANCODE_J, {'J', 'J', 0x24, false}},
    {SDL_SCANCODE_K, {'K', 'K', 0x25, false}},
    {SDL_SCANCODE_L, {'L', 'L', 0x26, false}},
    {SDL_SCANCODE_Z, {'Z', 'Z', 0x2C, false}},
    {SDL_SCANCODE_X, {'X', 'X', 0x2D, false}},
    {SDL_SCANCODE_C, {'C', 'C', 0x2E, false}},
    {SDL_SCANCODE_V, {'V', 'V', 0x2F, false}},
    {SDL_SCANCODE_B, {'B', 'B', 0x30, false}},
    {SDL_SCANCODE_N, {'N', 'N', 0x31, false}},
    {SDL_SCANCODE_M, {'M', 'M', 0x32, false}},
    {SDL_SCANCODE_KP_0, {0x60, 0x60, 0x52, false}},
    {SDL_SCANCODE_KP_1, {0x61, 0x61, 0x4F, false}},
    {SDL_SCANCODE_KP_2, {0x62, 0x62, 0x50, false}},
    {SDL_SCANCODE_KP_3, {0x63, 0x63, 0x51, false}},
    {SDL_SCANCODE_KP_4, {0x64, 0x64, 0x4B, false}},
    {SDL_SCANCODE_KP_5, {0x65, 0x65, 0x4C, false}},
    {SDL_SCANCODE_KP_6, {0x66, 0x66, 0x4D, false}},
    {SDL_SCANCODE_KP_7, {0x67, 0x67, 0x47, false}},
    {SDL_SCANCODE_KP_8, {0x68, 0x68, 0x48, false}},
    {SDL_SCANCODE_KP_9, {0x69, 0x69, 0x49, false}},
    {SDL_SCANCODE_KP_MULTIPLY, {0x6A, 0x6A, 0x37, false}},
    {SDL_SCANCODE_KP_PLUS, {0x6B, 0x6B, 0x4E, false}},
    {SDL_SCANCODE_KP_MINUS, {0x6D, 0x6D, 0x4A, false}},
    {SDL_SCANCODE_KP_PERIOD, {0x6E, 0x6E, 0x53, false}},
    {SDL_SCANCODE_KP_DIVIDE, {0x6F, 0x6F, 0x35, true}},
    {SDL_SCANCODE_F1, {0x70, 0x70, 0x3B, false}},
    {SDL_SCANCODE_F2, {0x71, 0x71, 0x3C, false}},
    {SDL_SCANCODE_F3, {0x72, 0x72, 0x3D, false}},
    {SDL_SCANCODE_F4, {0x73, 0x73, 0x3E, false}},
    {SDL_SCANCODE_F5, {0x74, 0x74, 0x3F, false}},
    {SDL_SCANCODE_F6, {0x75, 0x75, 0x40, false}},
    {SDL_SCANCODE_F7, {0x76, 0x76, 0x41, false}},
    {SDL_SCANCODE_F8, {0x77, 0x77, 0x42, false}},
    {SDL_SCANCODE_F9, {0x78, 0x78, 0x43, false}},
    {SDL_SCANCODE_F10, {0x79, 0x79, 0x44, false}},
    {SDL_SCANCODE_F11, {0x7A, 0x7A, 0x57, false}},
    {SDL_SCANCODE_F12, {0x7B, 0x7B, 0x58, false}},
    {SDL_SCANCODE_F13, {0x7C, 0x7C, 0x64, false}},
    {SDL_SCANCODE_F14, {0x7D, 0x7D, 0x65, false}},
    {SDL_SCANCODE_F15, {0x7E, 0x7E, 0x66, false}},
    {SDL_SCANCODE_F16, {0x7F, 0x7F, 0x67, false}},
    {SDL_SCANCODE_F17, {0x80, 0x80, 0x68, false}},
    {SDL_SCANCODE_F18, {0x81, 0x81, 0x69, false}},
    {SDL_SCANCODE_F19, {0x82, 0x82, 0x6A, false}},
    {SDL_SCANCODE_F20, {0x83, 0x83, 0x6B, false}},
    {SDL_SCANCODE_SEMICOLON, {0xBA, 0xBA, 0x27, false}},
    {SDL_SCANCODE_EQUALS, {0xBB, 0xBB, 0x0D, false}},
    {SDL_SCANCODE_COMMA, {0xBC, 0xBC, 0x33, false}},
    {SDL_SCANCODE_MINUS, {0xBD, 0xBD, 0x0C, false}},
    {SDL_SCANCODE_PERIOD, {0xBE, 0xBE, 0x34, false}},
    {SDL_SCANCODE_SLASH, {0xBF, 0xBF, 0x35, false}},
    {SDL_SCANCODE_GRAVE, {0xC0, 0xC0, 0x29, false}},
    {SDL_SCANCODE_LEFTBRACKET, {0xDB, 0xDB, 0x1A, false}},
    {SDL_SCANCODE_BACKSLASH, {0xDC, 0xDC, 0x2B, false}},
    {SDL_SCANCODE_RIGHTBRACKET, {0xDD, 0xDD, 0x1B, false}},
    {SDL_SCANCODE_APOSTROPHE, {0xDE, 0xDE, 0x28, false}},
};

using PositionTable = std::array<KeyCode, SDL_NUM_SCANCODES>;

// Each listed scancode's slot gets its code, and every other slot stays value-initialised. A
// scancode listed twice would keep its later entry.
constexpr PositionTable MakePositionTable() {
  PositionTable table{};
  for (const PositionEntry& entry : kPositions) table[entry.scancode] = entry.code;
  return table;
}

// Built at compile time, so a lookup is one array index with no start-up work and no
// initialisation-order concern.
constexpr PositionTable kByPosition = MakePositionTable();

// The virtual key of a character the layout puts on a key: letters and the
// punctuation that has an OEM code on a US keyboard. 0 when it has none.
std::uint8_t VkFromCharacter(SDL_Keycode keycode) {
  // SDL keycodes for letters are lower case, and virtual keys for letters are the capitals,
  // matching the table. For example, 'q' gives 'Q'.
  if (keycode >= 'a' && keycode <= 'z') return static_cast<std::uint8_t>(keycode - 'a' + 'A');
  switch (keycode) {
    case ';': return 0xBA;
    case '=': return 0xBB;
    case ',': return 0xBC;
    case '-': return 0xBD;
    case '.': return 0xBE;
    case '/': return 0xBF;
    case '`': return 0xC0;
    case '[': return 0xDB;
    case '\\': return 0xDC;
    case ']': return 0xDD;
    case '\'': return 0xDE;
    default: return 0;
  }
}

// These ranges are exactly the codes VkFromCharacter can return, so a key taking part in layout
// remapping can only be remapped to another code from the same block.
bool IsCharacterKeyPosition(std::uint8_t vk) {
  return (vk >= 'A' && vk <= 'Z') || (vk >= 0xBA && vk <= 0xC0) || (vk >= 0xDB && vk <= 0xDE);
}

}  // namespace

KeyCode KeyCodeFromSdl(SDL_Scancode scancode, SDL_Keycode keycode) {
  // A negative or too-large scancode returns a value-initialised code rather than indexing outside
  // the table.
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return {};
  // Taken by value, so the layout override below changes only the returned code and never the
  // shared table.
  KeyCode code = kByPosition[scancode];
  // Only keys of the letter and punctuation block follow the layout; the
  // digit row keeps its codes on layouts that put symbols there first.
  if (IsCharacterKeyPosition(code.vk)) {
    // A character with no code here, such as a digit or an accented letter, leaves the position's
    // code as it is. For example, if the layout puts 'a' where the Q key sits, vk becomes 'A'
    // while the scan code and extended flag remain those of that position.
    if (std::uint8_t vk = VkFromCharacter(keycode)) {
      code.vk = vk;
      // Kept equal to vk because these keys have no left or right variant. The translator emits a
      // KeyState event only when sidedVk differs from vk, so none is produced for them.
      code.sidedVk = vk;
    }
  }
  return code;
}

}  // namespace win32sdl
