// The input recorder of the SDL backend: with HM_RECORD_INPUT set to a file
// name, every mouse move, left press and release, key press and typed
// character that reaches the game's window is appended to that file as an
// input script line ("<ms> move <x> <y>", "<ms> down <x> <y>", "<ms> up <x>
// <y>", "<ms> key <code>", "<ms> char <code>"), the time counted from the
// recorder's first use. Keys that type text are written as their
// characters only. The demo's play tests replay that format on the headless
// backend, so playing the game in a 1024x768 window re-records a script.
// Without the variable nothing is written. Main thread only.
#pragma once

#include "platform/win32/sdl/SdlEventTranslator.h"

namespace win32sdl {

void RecordInput(const Win32Event& event);

}  // namespace win32sdl
