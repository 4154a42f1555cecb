// The item setters a function animation (TAniFunc) offers its Lua function:
// "SetThisItemAngle" (degrees), "SetThisItemAlpha" (the absolute value, not
// clamped), "SetThisItemZoom" and, for game items only, "SetThisItemShift"
// (x, y). Numbers are read as Lua reads them (a numeric string converts,
// anything else is 0); nothing is returned.
//
// The setters hold the item itself, so they are bound only around the
// function's call: UnbindItemSetters clears them, and a script that keeps one
// and calls it later calls nil instead of a window that may be gone.
// Main thread only.
#pragma once

#include <lua.hpp>

namespace VK50 {
class TWindow;
}

// Binds the four globals to the target when it is a game item or an extended
// game item ("SetThisItemShift" only for a game item); clears them otherwise.
void BindItemSetters(lua_State* state, VK50::TWindow* target);
void UnbindItemSetters(lua_State* state);
