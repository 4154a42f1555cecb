// Float colours, each channel 0 to 1. Comparisons are exact.
#pragma once

#include <cstdint>

namespace VK50 {

struct TColor {
  float r = 0, g = 0, b = 0, a = 0;

  constexpr TColor() = default;
  constexpr TColor(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

  // Each byte divided by 255, so 255 gives exactly 1.
  void SetBytes(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_) {
    r = r_ / 255.0f;
    g = g_ / 255.0f;
    b = b_ / 255.0f;
    a = a_ / 255.0f;
  }

  constexpr bool operator==(const TColor& o) const {
    return r == o.r && g == o.g && b == o.b && a == o.a;
  }
  constexpr bool operator!=(const TColor& o) const { return !(*this == o); }
};

}  // namespace VK50
