#include "core/foundation/TMutex.h"
#include "core/foundation/TThreadRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace VK50;

namespace {

int Me() { return TThreadRegistry::Instance().GetCurrentIndex(); }

TEST(TMutex, TakenThreeTimesAndReleasedThreeTimesIsFreeAndKeepsItsOwner) {
  TMutex mutex;
  EXPECT_EQ(mutex.GetOwner(), -1);
  {
    TMutexLock a(mutex);
    TMutexLock b(mutex);
    TMutexLock c(mutex);
    EXPECT_EQ(mutex.GetLockCount(), 3);
    EXPECT_EQ(mutex.GetOwner(), Me());
    c.Unlock();
    c.Unlock();  // a second early release releases nothing
    EXPECT_EQ(mutex.GetLockCount(), 2);
  }
  EXPECT_EQ(mutex.GetLockCount(), 0);
  EXPECT_EQ(mutex.GetOwner(), Me());
}

TEST(TMutex, ExcludesOtherThreadsUntilEveryLevelIsReleased) {
  TMutex mutex;
  std::atomic<bool> taken{false};
  int otherNumber = -1;
  mutex.Lock();
  mutex.Lock();
  std::thread other([&] {
    TMutexLock lock(mutex);
    taken = true;
    otherNumber = Me();
  });
  mutex.Unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(taken.load()) << "taken while the main thread still held one level";
  mutex.Unlock();
  other.join();
  EXPECT_TRUE(taken.load());
  EXPECT_EQ(mutex.GetOwner(), otherNumber);
  EXPECT_EQ(mutex.GetLockCount(), 0);
}

TEST(TMutex, AnUnlockerFreesEveryLevelForOtherThreadsAndRestoresThem) {
  TMutex mutex;
  TMutexLock a(mutex);
  TMutexLock b(mutex);
  TMutexLock c(mutex);
  int otherNumber = -1;
  {
    TMutexUnlocker unlocker(mutex);
    EXPECT_EQ(mutex.GetLockCount(), 0);
    std::thread([&] {
      TMutexLock lock(mutex);
      otherNumber = Me();
      EXPECT_EQ(mutex.GetLockCount(), 1);
    }).join();
    EXPECT_EQ(mutex.GetOwner(), otherNumber);
    unlocker.Relock();
    EXPECT_EQ(mutex.GetLockCount(), 3);
  }  // the destructor re-takes nothing after an explicit Relock
  EXPECT_EQ(mutex.GetLockCount(), 3);
  EXPECT_EQ(mutex.GetOwner(), Me());
  {
    TMutexUnlocker unlocker(mutex);
    EXPECT_EQ(mutex.GetLockCount(), 0);
  }
  EXPECT_EQ(mutex.GetLockCount(), 3);
}

TEST(TMutex, AnUnlockerOfAThreadThatDoesNotHoldTheLockDoesNothing) {
  TMutex mutex;
  // Held by another thread: its levels stay taken.
  mutex.Lock();
  mutex.Lock();
  std::thread([&] {
    TMutexUnlocker unlocker(mutex);
    EXPECT_EQ(mutex.GetLockCount(), 2);
  }).join();
  EXPECT_EQ(mutex.GetLockCount(), 2);
  mutex.Unlock();
  mutex.Unlock();

  // Free, with this thread still recorded as the last owner.
  EXPECT_EQ(mutex.GetOwner(), Me());
  {
    TMutexUnlocker unlocker(mutex);
    EXPECT_EQ(mutex.GetLockCount(), 0);
  }
  EXPECT_EQ(mutex.GetLockCount(), 0);
}

// Two threads that each hold the lock at depth 2 and let it go through an
// unlocker while the other may be taking it: a thread that is the recorded
// last owner but no longer holds the lock must never release the other's
// levels (the critical section would then be left by a non-owner).
TEST(TMutex, UnlockersOnTwoThreadsNeverReleaseTheOthersLevels) {
  TMutex mutex;
  std::atomic<int> counter{0};
  auto work = [&] {
    for (int i = 0; i < 3000; ++i) {
      {
        TMutexUnlocker idle(mutex);  // not held here: nothing to release
      }
      TMutexLock outer(mutex);
      TMutexLock inner(mutex);
      const int before = counter.load(std::memory_order_relaxed);
      counter.store(before + 1, std::memory_order_relaxed);
      TMutexUnlocker unlocker(mutex);
    }
  };
  std::thread first(work), second(work);
  first.join();
  second.join();
  EXPECT_EQ(counter.load(), 6000);
  EXPECT_EQ(mutex.GetLockCount(), 0);
}

}  // namespace
