// Small builders of SDL events for the tests, filled as SDL fills them.
#pragma once

#include <SDL2/SDL_events.h>

#include <cstring>

namespace sdltest {

// The pressed state follows the type, as in SDL's own events. A nonzero repeat marks an
// auto-repeat. Window id 0 leaves the event without a window.
inline SDL_Event Key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod, Uint8 repeat = 0,
                     Uint32 windowID = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.windowID = windowID;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

// Copies at most one byte less than the buffer. The zero-filled event keeps the terminator, and
// longer text is cut short.
inline SDL_Event Text(const char* utf8, Uint32 windowID = 0) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = windowID;
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

inline SDL_Event Motion(int x, int y, Uint32 state = 0, Uint32 windowID = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = windowID;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.state = state;
  return e;
}

inline SDL_Event Button(Uint32 type, Uint8 button, Uint8 clicks, int x, int y, Uint32 windowID = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.windowID = windowID;
  e.button.button = button;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// preciseY mirrors the whole-notch y, as SDL fills both.
inline SDL_Event Wheel(int y, Uint32 direction, int mouseX, int mouseY, Uint32 windowID = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = windowID;
  e.wheel.y = y;
  e.wheel.preciseY = static_cast<float>(y);
  e.wheel.direction = direction;
  e.wheel.mouseX = mouseX;
  e.wheel.mouseY = mouseY;
  return e;
}

// data1 and data2 carry the event's values, such as the new position for a move.
inline SDL_Event WindowEvent(Uint8 event, int data1 = 0, int data2 = 0, Uint32 windowID = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = windowID;
  e.window.event = event;
  e.window.data1 = data1;
  e.window.data2 = data2;
  return e;
}

// A quit event belongs to no window.
inline SDL_Event Quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  return e;
}

}  // namespace sdltest
