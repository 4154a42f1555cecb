/*
 * Tests for the fixed pool of float records that particles live in. Init sizes the pool, either
 * over a caller's buffer or over one it allocates itself. Create takes records from the front of a
 * free ring, and Kill and Retain hand records back to its end, so freed records return last and in
 * the order they were freed.
 */
#include "core/sprite/TParticleCollection.h"

#include <gtest/gtest.h>

using namespace VK50;

TEST(TParticleCollection, HandsOutFreeRecordsInOrderAndReusesDeadOnesLast) {
  TParticleCollection collection;
  float buffer[4 * 3];
  ASSERT_TRUE(collection.Init(4, 3, buffer));
  // The stride is in bytes: 3 floats × 4 bytes = 12.
  EXPECT_EQ(collection.GetStride(), 12);
  EXPECT_EQ(collection.Create(), buffer + 0);
  float* second = collection.Create();
  EXPECT_EQ(second, buffer + 3);
  EXPECT_EQ(collection.Create(), buffer + 6);
  auto it = std::next(collection.GetActive().begin());
  ASSERT_EQ(*it, second);
  collection.Kill(it);
  EXPECT_EQ(collection.GetActiveCount(), 2);
  // The killed record at +3 went to the end of the free ring, so the untouched one at +9 comes
  // first.
  EXPECT_EQ(collection.Create(), buffer + 9);
  EXPECT_EQ(collection.Create(), buffer + 3);
  EXPECT_EQ(collection.Create(), nullptr);
  EXPECT_EQ(collection.GetActiveCount(), 4);
}

TEST(TParticleCollection, OwnsItsBufferWithoutOneAndRefusesHugeRequests) {
  TParticleCollection collection;
  ASSERT_TRUE(collection.Init(8, 2, nullptr));
  EXPECT_NE(collection.GetBuffer(), nullptr);
  EXPECT_EQ(collection.GetFree().size(), 8u);
  // 2^20 records × 2^10 floats is refused, and the failed Init also empties the collection.
  EXPECT_FALSE(collection.Init(1 << 20, 1 << 10, nullptr));
  EXPECT_EQ(collection.GetCapacity(), 0);
  EXPECT_EQ(collection.Create(), nullptr);
  collection.Reset();
  EXPECT_EQ(collection.GetBuffer(), nullptr);
}

TEST(TParticleCollection, RetainKeepsFlaggedRecordsInOrderAndFreesTheRestInOrder) {
  TParticleCollection collection;
  float buffer[5 * 2];
  ASSERT_TRUE(collection.Init(5, 2, buffer));
  for (int i = 0; i < 5; ++i) collection.Create();
  collection.Kill(collection.GetActive().begin());
  // There is one flag per active record, in active order: +2, +4, +6 and +8. That keeps +4 and +8
  // and frees +2 and +6 after +0, which was killed before.
  const std::uint8_t keep[4] = {0, 1, 0, 1};
  collection.Retain(keep);
  EXPECT_EQ(collection.GetActive(), (TParticleList{buffer + 4, buffer + 8}));
  EXPECT_EQ(collection.GetActiveCount(), 2);
  EXPECT_EQ(collection.GetFree(), (TParticleList{buffer + 0, buffer + 2, buffer + 6}));
  // The free ring wraps: records come back in the order they left.
  EXPECT_EQ(collection.Create(), buffer + 0);
  EXPECT_EQ(collection.Create(), buffer + 2);
  EXPECT_EQ(collection.Create(), buffer + 6);
  EXPECT_EQ(collection.Create(), nullptr);
}
