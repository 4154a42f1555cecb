// Float to integer conversion for coordinates and sizes that come from
// arithmetic or from Lua, where a plain cast is undefined out of range: the
// platform layer's checked truncation, which every layer uses.
#pragma once

#include <cstdint>

#include "platform/posix/TruncateToInteger.h"

namespace VK50 {

// A number truncated toward zero and held in the range of the integer type T
// (a value beyond it has no integer value); not a number gives 0.
using platform_posix::TruncateToInteger;
// A coordinate, size or Lua number as a 32-bit integer (TruncateToInteger).
using platform_posix::TruncateToInt32;

}  // namespace VK50
