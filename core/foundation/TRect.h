// Integer rectangles. Right and bottom are exclusive for points, but two
// rectangles that only touch count as intersecting.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/foundation/TVec.h"

namespace VK50 {

struct TRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;

  constexpr TRect() = default;
  constexpr TRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
      : left(l), top(t), right(r), bottom(b) {}

  constexpr bool operator==(const TRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }

  constexpr bool Contains(std::int32_t x, std::int32_t y) const {
    return left <= x && x < right && top <= y && y < bottom;
  }
  constexpr bool Contains(const TVec2& p) const {
    return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
  }
  static constexpr bool Intersects(const TRect& a, const TRect& b) {
    return a.right >= b.left && a.bottom >= b.top && b.right >= a.left && b.bottom >= a.top;
  }
  // The overlap; may be empty or inverted, which is not checked.
  static constexpr TRect Intersect(const TRect& a, const TRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
  }
  // The smallest rectangle holding both; an empty one is not treated specially.
  static constexpr TRect Union(const TRect& a, const TRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
  }
};

}  // namespace VK50
