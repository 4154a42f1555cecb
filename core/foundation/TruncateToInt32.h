// Float to integer conversion for coordinates and sizes that come from
// arithmetic or from Lua, where a plain cast is undefined out of range.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace VK50 {

// A number truncated toward zero and held in the range of the integer type T
// (a value beyond it has no integer value); not a number gives 0.
template <typename T>
T TruncateToInteger(double value) {
  static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
  using TLimits = std::numeric_limits<T>;
  if (std::isnan(value)) return 0;
  // Both ends are powers of two (or 0), so exact as doubles: the first value
  // past the top is 2^digits, the bottom is the type's least value.
  const double past = std::ldexp(1.0, TLimits::digits);
  const double least = static_cast<double>(TLimits::min());
  if (value >= past) return TLimits::max();
  if (value <= least) return TLimits::min();
  return static_cast<T>(value);
}

// A coordinate, size or Lua number as a 32-bit integer (TruncateToInteger).
inline std::int32_t TruncateToInt32(double value) { return TruncateToInteger<std::int32_t>(value); }

}  // namespace VK50
