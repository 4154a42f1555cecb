/*
 * Checks that CurrentThreadNumber gives a thread the same number on each call, gives other threads
 * different numbers, and numbers a later-started thread higher.
 */
#include "core/foundation/ThreadNumber.h"

#include <gtest/gtest.h>

#include <thread>

TEST(ThreadNumber, StableWithinAThreadAndDistinctAcrossThreads) {
  const int mine = VK50::CurrentThreadNumber();
  EXPECT_EQ(mine, VK50::CurrentThreadNumber());
  int a = -1, b = -1;
  std::thread([&] { a = VK50::CurrentThreadNumber(); }).join();
  std::thread([&] { b = VK50::CurrentThreadNumber(); }).join();
  EXPECT_NE(a, mine);
  EXPECT_NE(b, mine);
  EXPECT_GT(b, a);
}
