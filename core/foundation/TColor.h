// Float colours, each channel 0 to 1. Comparisons are exact.
#pragma once

#include <cstdint>

namespace VK50 {

struct TColor {
  float r = 0, g = 0, b = 0, a = 0;

  constexpr TColor() = default;
  constexpr TColor(float r, float g, float b, float a) : r(r), g(g), b(b), a(a) {}

  // Each byte divided by 255, so 255 gives exactly 1.
  void SetBytes(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha) {
    r = red / 255.0f;
    g = green / 255.0f;
    b = blue / 255.0f;
    a = alpha / 255.0f;
  }

  constexpr bool operator==(const TColor& o) const {
    return r == o.r && g == o.g && b == o.b && a == o.a;
  }
  constexpr bool operator!=(const TColor& o) const { return !(*this == o); }
};

}  // namespace VK50
