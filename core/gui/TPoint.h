// An integer point: pointer positions in device or window coordinates.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/foundation/TruncateToInt32.h"  // for the point's users

namespace VK50 {

struct TPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;

  constexpr bool operator==(const TPoint& o) const { return x == o.x && y == o.y; }
};

}  // namespace VK50
