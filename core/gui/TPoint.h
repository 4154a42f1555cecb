// An integer point: pointer positions in device or window coordinates.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace VK50 {

struct TPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;

  constexpr bool operator==(const TPoint& o) const { return x == o.x && y == o.y; }
};

// A float coordinate or size truncated toward zero, limited to the 32-bit
// range (a float beyond it has no integer value); not a number gives 0.
inline std::int32_t TruncateToInt32(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483520.0f) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace VK50
