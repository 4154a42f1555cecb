/*
 * Checks ColorToPacked's layout, with alpha in the top byte followed by red, green and blue. Each
 * channel is truncated rather than rounded, and out-of-range or NaN channels are clamped. SetBytes
 * divides by 255.
 */
#include "core/foundation/TColor.h"

#include <gtest/gtest.h>

#include <limits>

using namespace VK50;

TEST(TColor, PackingTruncatesEachChannel) {
  EXPECT_EQ(ColorToPacked(TColor(1.0f, 0.5f, 0.0f, 1.0f)), 0xFFFF7F00u);
  EXPECT_EQ(ColorToPacked(TColor(16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1.0f)), 0xFF102030u);
  // 0.999×255 = 254.7 gives FE, 0.0039×255 = 0.99 gives 00, and 0.004×255 = 1.02 gives 01.
  EXPECT_EQ(ColorToPacked(TColor(0.999f, 0.0039f, 0.004f, 0.0f)), 0x00FE0001u);
}

TEST(TColor, ChannelsOutsideTheRangeStayInTheirByte) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(ColorToPacked(TColor(2.0f, -1.0f, 1e30f, nan)), 0x00FF00FFu);
  EXPECT_EQ(ColorToPacked(TColor(-inf, inf, 0.0f, 1.5f)), 0xFF00FF00u);
}

TEST(TColor, SetBytesDividesBy255) {
  TColor c;
  c.SetBytes(255, 0, 51, 128);
  EXPECT_EQ(c, TColor(1.0f, 0.0f, 0.2f, 128 / 255.0f));
}
