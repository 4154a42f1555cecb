#include "core/foundation/TThreadRegistry.h"
#include "core/foundation/ThreadNumber.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

using namespace VK50;

namespace {

int NumberOnNewThread() {
  int number = -1;
  std::thread([&] { number = CurrentThreadNumber(); }).join();
  return number;
}

TEST(TThreadRegistry, TheMainThreadIsZeroAndLaterThreadsCountUpInOrder) {
  TThreadRegistry& registry = TThreadRegistry::Instance();
  // The test's main thread asks before any other thread of the process.
  EXPECT_EQ(CurrentThreadNumber(), 0);
  EXPECT_EQ(registry.GetCurrentIndex(), 0);
  registry.SetMainThread();
  EXPECT_EQ(registry.GetMainIndex(), 0);

  const int second = NumberOnNewThread();
  const int third = NumberOnNewThread();
  EXPECT_GT(second, 0);
  EXPECT_EQ(third, second + 1);
  EXPECT_EQ(CurrentThreadNumber(), 0);
}

TEST(TThreadRegistry, RegisteringTwiceKeepsTheNumber) {
  int asked = -1, registered = -1;
  std::thread([&] {
    TThreadRegistry::Instance().RegisterCurrent();
    registered = TThreadRegistry::Instance().GetCurrentIndex();
    TThreadRegistry::Instance().RegisterCurrent();
    asked = TThreadRegistry::Instance().GetCurrentIndex();
  }).join();
  EXPECT_EQ(asked, registered);
}

// Many more threads than the table reserves register at once while the
// others keep looking themselves up: every thread must keep one number, and
// no two threads may share one.
TEST(TThreadRegistry, LookupsStayCorrectWhileTheTableGrows) {
  const int mainNumber = CurrentThreadNumber();  // registered first, as at start-up
  constexpr int kThreads = 48;
  std::atomic<bool> go{false};
  std::atomic<int> mismatches{0};
  std::vector<int> numbers(kThreads, -1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      numbers[t] = CurrentThreadNumber();
      for (int i = 0; i < 2000; ++i) {
        if (CurrentThreadNumber() != numbers[t]) ++mismatches;
      }
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  const std::set<int> distinct(numbers.begin(), numbers.end());
  EXPECT_EQ(distinct.size(), numbers.size());
  EXPECT_EQ(distinct.count(mainNumber), 0u);
  EXPECT_EQ(CurrentThreadNumber(), mainNumber);
}

}  // namespace
