// The engine's one door to the Win32 layer: the subset of Win32 that the engine
// calls, with the same names and values, implemented over POSIX and SDL2 (or the
// headless backend in tests). Engine code includes this header, never the
// layer's internals.
#pragma once

#include "platform/win32_types.h"
#include "platform/win32_system.h"
#include "platform/win32_window.h"

// Process entry: main() joins argv[1..] with blanks and calls this.
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);
