// Maps SDL keys to the Win32 virtual-key codes the engine reads, with the PC
// scan code and extended-key flag that a key message carries in its lParam.
// Pure functions over constant tables: safe from any thread.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <cstdint>

namespace win32sdl {

struct KeyCode {
  std::uint8_t vk = 0;        // generic code as in wParam (VK_SHIFT, not VK_LSHIFT); 0: no Win32 key
  std::uint8_t sidedVk = 0;   // left/right form for the key-state table; same as vk for other keys
  std::uint8_t scanCode = 0;  // PC set-1 scan code, bits 16-23 of a key message's lParam
  bool extended = false;      // bit 24: right Ctrl/Alt, the navigation block, keypad Enter and /
};

// Letters follow the keyboard layout (SDL's key code), as Windows' virtual keys
// do; every other key is placed by its position (SDL's scan code).
KeyCode KeyCodeFromSdl(SDL_Scancode scancode, SDL_Keycode keycode);

}  // namespace win32sdl
