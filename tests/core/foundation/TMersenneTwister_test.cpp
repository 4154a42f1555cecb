/*
 * Checks TMersenneTwister against reference outputs for both Seed and SeedByArray. It also checks
 * that default generators agree and that long and empty keys are accepted. The second test covers
 * RandomRange and RandomFloat: their bounds, their draw count and their handling of reversed or
 * full-width ranges.
 */
#include "core/foundation/TMersenneTwister.h"

#include <gtest/gtest.h>

using namespace VK50;

TEST(TMersenneTwister, PublishedReferenceOutputs) {
  TMersenneTwister single;
  single.Seed(5489);
  EXPECT_EQ(single.Next(), 3499211612u);
  // Draws 2 to 9999, so the next call is the 10000th output.
  for (int i = 2; i < 10000; ++i) single.Next();
  EXPECT_EQ(single.Next(), 4123659995u);

  const std::uint32_t key[4] = {0x123, 0x234, 0x345, 0x456};
  const std::uint32_t expected[5] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u};
  TMersenneTwister byArray;
  byArray.Seed(1);
  byArray.SeedByArray(key, 4);
  for (std::uint32_t e : expected) EXPECT_EQ(byArray.Next(), e);

  // Every default generator starts with the same sequence.
  TMersenneTwister a, b;
  for (int i = 0; i < 700; ++i) ASSERT_EQ(a.Next(), b.Next());

  // A key longer than the state and an empty key are both taken.
  std::uint32_t longKey[700];
  for (int i = 0; i < 700; ++i) longKey[i] = static_cast<std::uint32_t>(i * 2654435761u);
  TMersenneTwister l1, l2;
  l1.SeedByArray(longKey, 700);
  l2.SeedByArray(longKey, 699);
  // Dropping only the last key element changes the first output, so that element is not ignored.
  EXPECT_NE(l1.Next(), l2.Next());
  TMersenneTwister empty;
  empty.SeedByArray(nullptr, 0);
  empty.Next();
}

TEST(TMersenneTwister, RangeAndFloatHelpers) {
  TMersenneTwister g, twin;
  g.Seed(5489);
  twin.Seed(5489);
  // Even a range of one value uses up draws, which keeps the sequence in step whatever the bounds.
  EXPECT_EQ(RandomRange(g, 5, 5), 5);
  twin.Next();
  twin.Next();  // two draws per call
  EXPECT_EQ(g.Next(), twin.Next());

  bool seen[2] = {false, false};
  for (int i = 0; i < 200; ++i) {
    const int r = RandomRange(g, 0, 1);
    ASSERT_TRUE(r == 0 || r == 1);
    seen[r] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1]);
  for (int i = 0; i < 1000; ++i) {
    const int r = RandomRange(g, -3, 3);
    ASSERT_GE(r, -3);
    ASSERT_LE(r, 3);
  }
  // The span of the full int range does not fit in an int.
  const int wide = RandomRange(g, -2147483647 - 1, 2147483647);  // no overflow
  (void)wide;
  // Reversed bounds return the first argument.
  EXPECT_EQ(RandomRange(g, 4, 2), 4);

  g.Seed(5489);
  // The first draw is divided by 4294967424.0, a divisor larger than any 32-bit draw, and the loop
  // below checks that the float stays under 1.
  EXPECT_EQ(RandomFloat(g), static_cast<float>(3499211612.0 / 4294967424.0));
  for (int i = 0; i < 100000; ++i) ASSERT_LT(RandomFloat(g), 1.0f);
}
