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

// One channel times 255, truncated toward zero. Channels outside 0 to 1 are
// held to 0 and 255 (NaN gives 0) so that they neither spill into the
// neighbouring byte nor convert an out-of-range float to an integer.
constexpr std::uint32_t ChannelToByte(float channel) {
  const float scaled = channel * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<std::uint32_t>(scaled);
}

// The packed colour: alpha in bits 31-24, red 23-16, green 15-8, blue 7-0.
constexpr std::uint32_t ColorToPacked(const TColor& c) {
  return ChannelToByte(c.a) << 24 | ChannelToByte(c.r) << 16 | ChannelToByte(c.g) << 8 |
         ChannelToByte(c.b);
}

// The colour of a hue, saturation and lightness (each 0 to 1) with the
// standard hue sectors; alpha passes through.
inline TColor HslToRgb(float h, float s, float l, float alpha) {
  const float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
  const float p = 2 * l - q;
  auto channel = [p, q](float t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0f / 6) return p + (q - p) * 6 * t;
    if (t < 1.0f / 2) return q;
    if (t < 2.0f / 3) return p + (q - p) * 6 * (2.0f / 3 - t);
    return p;
  };
  return TColor(channel(h + 1.0f / 3), channel(h), channel(h - 1.0f / 3), alpha);
}

}  // namespace VK50
