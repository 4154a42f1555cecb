#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/win32.h"

namespace {

TEST(CrtRand, MatchesTheWindowsRuntimeSequence) {
  // Seed 1 is the default; crt_srand(1) starts the same sequence again.
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int value : expected) EXPECT_EQ(crt_rand(), value);
  crt_srand(1);
  for (int value : expected) EXPECT_EQ(crt_rand(), value);
  crt_srand(12345);
  int low = CRT_RAND_MAX, high = 0;
  for (int i = 0; i < 10000; ++i) {
    const int value = crt_rand();
    low = std::min(low, value);
    high = std::max(high, value);
  }
  EXPECT_GE(low, 0);
  EXPECT_LE(high, CRT_RAND_MAX);
  EXPECT_GT(high, 32000);

  // Each thread has its own state, starting from seed 1 as in the Windows runtime.
  int first = -1;
  std::thread([&] { first = crt_rand(); }).join();
  EXPECT_EQ(first, 41);
}

}  // namespace
