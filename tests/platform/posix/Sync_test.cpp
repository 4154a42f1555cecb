/*
 * Exercises the Win32 semaphore, critical section and interlocked calls as they run on POSIX.
 * Helper threads are started with _beginthreadex and share state through its pointer argument.
 * Each test joins its threads before closing or deleting what they use.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/win32.h"

namespace {

// The count goes 0, 1, 2, with previous receiving the old value at each post; two waits bring it
// back to 0 and a third wait times out.
TEST(Semaphore, CountsPostsAndRefusesPastTheMaximum) {
  HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 0x7fffffff, nullptr);
  ASSERT_NE(semaphore, nullptr);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(previous, 1);
  EXPECT_EQ(WaitForSingleObject(semaphore, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
  CloseHandle(semaphore);

  // Created at 1 with a maximum of 2, one post reaches 2 and the next would make 3, so that post
  // fails with ERROR_TOO_MANY_POSTS. An initial count above the maximum makes creation return
  // nullptr.
  HANDLE small = CreateSemaphoreW(nullptr, 1, 2, nullptr);
  EXPECT_TRUE(ReleaseSemaphore(small, 1, nullptr));
  EXPECT_FALSE(ReleaseSemaphore(small, 1, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  CloseHandle(small);

  EXPECT_EQ(CreateSemaphoreW(nullptr, 3, 2, nullptr), nullptr);
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

unsigned PostTwice(void* raw) {
  // The delay lets the main thread block in its wait first, so the test covers a waiter being
  // woken rather than a count that is already up.
  Sleep(20);
  ReleaseSemaphore(raw, 1, nullptr);
  ReleaseSemaphore(raw, 1, nullptr);
  return 0;
}

TEST(Semaphore, WakesAWaiterOnAnotherThread) {
  HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 0x7fffffff, nullptr);
  auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, PostTwice, semaphore, 0, nullptr));
  EXPECT_EQ(WaitForSingleObject(semaphore, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, INFINITE), WAIT_OBJECT_0);
  // Joining the poster before closing keeps it from posting to a closed semaphore.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CloseHandle(semaphore);
}

struct Shared {
  CRITICAL_SECTION section;
  long counter = 0;
  std::atomic<bool> entered{false};
};

unsigned TryFromOtherThread(void* raw) {
  auto* shared = static_cast<Shared*>(raw);
  // It leaves only after a successful try, so a failed try does not change the owner's depth.
  shared->entered = TryEnterCriticalSection(&shared->section) != FALSE;
  if (shared->entered) LeaveCriticalSection(&shared->section);
  return 0;
}

unsigned AddMany(void* raw) {
  auto* shared = static_cast<Shared*>(raw);
  for (int i = 0; i < 10000; ++i) {
    // Two enters per pass make recursion run under contention.
    EnterCriticalSection(&shared->section);
    EnterCriticalSection(&shared->section);
    ++shared->counter;
    LeaveCriticalSection(&shared->section);
    LeaveCriticalSection(&shared->section);
  }
  return 0;
}

TEST(CriticalSection, IsRecursiveForItsOwnerAndExcludesOthers) {
  Shared shared;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&shared.section, 100));
  EnterCriticalSection(&shared.section);
  EnterCriticalSection(&shared.section);
  EnterCriticalSection(&shared.section);
  // Three enters and two leaves leave the depth at 1.
  LeaveCriticalSection(&shared.section);
  LeaveCriticalSection(&shared.section);

  // Still held at depth 1: another thread cannot enter.
  auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, TryFromOtherThread, &shared, 0, nullptr));
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_FALSE(shared.entered);

  LeaveCriticalSection(&shared.section);
  thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, TryFromOtherThread, &shared, 0, nullptr));
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_TRUE(shared.entered);

  HANDLE workers[3];
  for (auto& worker : workers)
    worker = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, AddMany, &shared, 0, nullptr));
  for (auto& worker : workers) {
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
  }
  // 3 workers times 10000 passes; a lost update would fall short of 30000.
  EXPECT_EQ(shared.counter, 30000);
  DeleteCriticalSection(&shared.section);
}

TEST(Interlocked, AnswersNewOrOldValues) {
  LONG value = 5;
  EXPECT_EQ(InterlockedIncrement(&value), 6);
  EXPECT_EQ(InterlockedDecrement(&value), 5);
  EXPECT_EQ(InterlockedExchange(&value, 9), 5);
  EXPECT_EQ(value, 9);
  // CompareExchange returns the old value either way and stores 1 only on a match: comparand 8
  // fails against 9, then 9 matches.
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 8), 9);
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 9), 9);
  EXPECT_EQ(value, 1);
}

}  // namespace
