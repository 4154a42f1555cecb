// Float to integer conversion for every layer (the platform's rasterizers and
// pacing included, so it sits in the lowest folder): a plain cast is
// undefined out of the integer type's range or on NaN, and values from
// arithmetic, files or Lua can be either. The engine reaches it through
// core/foundation/TruncateToInt32.h.
#pragma once

#include <cmath>
#include <limits>
#include <cstdint>
#include <type_traits>

namespace platform_posix {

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

// A coordinate, size or count as a 32-bit integer (TruncateToInteger).
inline std::int32_t TruncateToInt32(double value) { return TruncateToInteger<std::int32_t>(value); }

}  // namespace platform_posix
