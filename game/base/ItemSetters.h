// The item functions a function animation (TAniFunc) sets before it calls its
// Lua function, and the check of script numbers that every item-placing
// function shares (AreScriptNumbers, below). The functions:
// "SetThisItemAngle" (degrees), "SetThisItemAlpha" (the absolute value, not
// clamped), "SetThisItemZoom" and, for game items only, "SetThisItemShift"
// (x, y). Numbers are read as Lua reads them (a numeric string converts,
// anything else is 0); nothing is returned. A shift or an alpha that is not a
// number is refused with a log line.
//
// The globals stay set after the call (a script may keep them), so each
// function holds the item's live handle (TWindowRGBA::GetLiveHandle), not the
// item: once the item is destroyed the handle reads null and a call does
// nothing. Main thread only.
#pragma once

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "core/foundation/TruncateToInt32.h"

namespace VK50 {
class TWindow;
}

// Binds the functions to the target when it is a game item or a spline item
// ("SetThisItemShift" only for a game item); other windows leave the globals
// as they were.
void BindItemSetters(lua_State* state, VK50::TWindow* target);

// The check of numbers from scripts that become whole pixels (positions,
// shifts, scales) or colour bytes (colours, alphas): false, with a log line
// naming the function, when one is not a number. Infinities and huge values
// pass; they are converted with VK50::TruncateToInt32 or VK50::ChannelToByte,
// which hold them in range.
bool AreScriptNumbers(const char* function, std::initializer_list<double> values);

// a + b and a - b as whole pixels, computed in doubles so that coordinates
// whose sum leaves the 32-bit range are held in it instead of wrapping.
inline std::int32_t ClampedSum(double a, double b) { return VK50::TruncateToInt32(a + b); }
inline std::int32_t ClampedDifference(double a, double b) { return VK50::TruncateToInt32(a - b); }
// Half of high - low truncated toward zero, which no 32-bit sum overflows.
inline double HalfSpan(std::int32_t low, std::int32_t high) {
  return std::trunc((static_cast<double>(high) - low) / 2);
}
