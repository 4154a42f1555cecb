// Float to integer conversion for coordinates and sizes that come from
// arithmetic or from Lua, where a plain cast is undefined out of range.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace VK50 {

// A coordinate, size or Lua number truncated toward zero and held in the
// 32-bit range (a value beyond it has no integer value); not a number gives 0.
inline std::int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

}  // namespace VK50
