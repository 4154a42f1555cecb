// Whether OpenGL can run on graphics hardware for a window, asked of the
// windowing system instead of by making an OpenGL context: a context on a
// display without it loads and starts Mesa's software rasterizer, which takes
// half a second before the first frame.
#pragma once

#include <SDL2/SDL.h>

namespace win32sdl {

// False when the window is on an X server without direct rendering (neither
// DRI3 nor DRI2, as Xvfb), where OpenGL runs in software; true elsewhere,
// where only a context can tell.
bool MayRenderOnHardware(SDL_Window* window);

}  // namespace win32sdl
