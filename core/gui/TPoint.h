// An integer point: pointer positions in device or window coordinates.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace VK50 {

struct TPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;

  constexpr bool operator==(const TPoint& o) const { return x == o.x && y == o.y; }
};

// A coordinate, size or Lua number truncated toward zero and held in the
// 32-bit range (a value beyond it has no integer value); not a number gives 0.
inline std::int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

}  // namespace VK50
