// Kept apart from the backend: Xlib's macros (None, Bool, Status ...) would
// collide with the window layer's names.
#include "platform/win32/sdl/DirectRendering.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace win32sdl {

bool MayRenderOnHardware(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return true;
  int opcode = 0, event = 0, error = 0;
  Display* display = info.info.x11.display;
  return XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
         XQueryExtension(display, "DRI2", &opcode, &event, &error);
}

}  // namespace win32sdl
