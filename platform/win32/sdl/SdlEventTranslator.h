// Turns SDL events into what Windows would deliver to the host window for the
// same input: key messages with their repeat, scan-code and transition bits,
// the WM_CHAR that TranslateMessage would add (control characters from keys,
// text input as UTF-16 units), mouse messages with points in drawable pixels,
// wheel notches of 120, the close box's request; and the window-state changes
// (focus, minimise, restore, exposure, move, pointer leave) that the window core turns
// into WM_ACTIVATE and WM_MOUSELEAVE by its own rules, and the request to end
// the program that SIGINT and SIGTERM make.
//
// One translator per window, used on the thread that polls SDL. It keeps the
// little state the encodings need (held modifiers and buttons, last point) and
// touches no SDL state itself, so tests can feed it events directly.
#pragma once

#include "platform/win32.h"

#include <SDL2/SDL_events.h>

#include <vector>

namespace win32sdl {

struct Win32Event {
  enum class Kind {
    Post,         // queue message/wParam/lParam as input (PostMessageW)
    Send,         // call the window procedure with it now (SendMessageW)
    KeyState,     // wParam: a left/right modifier key's code, lParam: 1 down, 0 up
    FocusGained,  // the window state changes below carry no message
    FocusLost,
    Minimised,
    Restored,
    Exposed,      // part of the window shown again on the screen
    Moved,        // lParam: the client area's new top-left corner, packed as a point
    MouseLeft,
    Quit,         // the program is asked to end (signals); no message
  };
  Kind kind = Kind::Post;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;

  bool operator==(const Win32Event&) const = default;
};

class SdlEventTranslator {
 public:
  // Where the window's client area is on the screen and how large it is, in
  // SDL's window coordinates, and the size of its drawable in pixels. Mouse
  // points are scaled from the one to the other (they differ on high-density
  // displays).
  void SetGeometry(int clientX, int clientY, int windowWidth, int windowHeight, int drawableWidth,
                   int drawableHeight);

  // Appends what one event becomes (nothing for events Windows has no
  // counterpart for).
  void Translate(const SDL_Event& event, std::vector<Win32Event>& out);

 private:
  void TranslateKey(const SDL_KeyboardEvent& key, std::vector<Win32Event>& out);
  void TranslateText(const char* utf8, std::vector<Win32Event>& out);
  void TranslateWindowEvent(const SDL_WindowEvent& window, std::vector<Win32Event>& out);
  LPARAM ClientPoint(int x, int y) const;
  WPARAM MouseKeyFlags() const;

  int mClientX = 0;
  int mClientY = 0;
  int mWindowWidth = 0;
  int mWindowHeight = 0;
  int mDrawableWidth = 0;
  int mDrawableHeight = 0;

  Uint16 mMod = 0;         // SDL modifiers as of the last key event
  Uint32 mButtons = 0;     // SDL button mask
  int mLastX = 0;          // last mouse point, SDL window coordinates
  int mLastY = 0;
  LPARAM mLastKeyLParam = 1;  // characters carry the lParam of the key that made them
};

}  // namespace win32sdl
