#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "platform/win32.h"

namespace {

struct Probe {
  std::atomic<int> runs{0};
  std::atomic<DWORD> id{0};
  std::atomic<int> nice{0};
  std::atomic<bool> finished{false};
  HANDLE gate = nullptr;  // semaphore the thread waits on before returning
};

unsigned ProbeEntry(void* raw) {
  auto* probe = static_cast<Probe*>(raw);
  probe->id = GetCurrentThreadId();
  errno = 0;
  probe->nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  probe->runs++;
  if (probe->gate != nullptr) WaitForSingleObject(probe->gate, INFINITE);
  probe->finished = true;
  return 7;
}

TEST(Threads, SuspendedThreadRunsOnlyAfterResume) {
  Probe probe;
  unsigned id = 0;
  auto handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ProbeEntry, &probe, CREATE_SUSPENDED, &id));
  ASSERT_NE(handle, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(handle, 50), WAIT_TIMEOUT);
  EXPECT_EQ(probe.runs, 0);

  EXPECT_EQ(ResumeThread(handle), 1u);
  EXPECT_EQ(WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(probe.runs, 1);
  EXPECT_EQ(probe.id.load(), id);
  EXPECT_NE(probe.id.load(), GetCurrentThreadId());
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(handle, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(CloseHandle(handle));
  EXPECT_FALSE(CloseHandle(handle));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Threads, LoweredPriorityAppliesBeforeTheThreadRuns) {
  // Lowering always works without privileges; raising is best effort.
  errno = 0;
  const int base = getpriority(PRIO_PROCESS, 0);
  Probe probe;
  auto handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ProbeEntry, &probe, CREATE_SUSPENDED, nullptr));
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(SetThreadPriority(handle, THREAD_PRIORITY_LOWEST));
  EXPECT_EQ(GetThreadPriority(handle), THREAD_PRIORITY_LOWEST);
  ResumeThread(handle);
  WaitForSingleObject(handle, INFINITE);
  EXPECT_GT(probe.nice.load(), base);
  CloseHandle(handle);
}

TEST(Threads, HandleMayCloseBeforeTheThreadEnds) {
  Probe probe;
  probe.gate = CreateSemaphoreW(nullptr, 0, 1, nullptr);
  auto handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ProbeEntry, &probe, 0, nullptr));
  ASSERT_NE(handle, nullptr);
  while (probe.runs == 0) Sleep(1);
  EXPECT_TRUE(CloseHandle(handle));
  ReleaseSemaphore(probe.gate, 1, nullptr);
  while (!probe.finished) Sleep(1);
  CloseHandle(probe.gate);
}

struct CloseRace {
  HANDLE target = nullptr;  // the thread handle the waiter waits on
  std::atomic<bool> waiting{false};
  std::atomic<DWORD> result{0};
};

unsigned WaitForTarget(void* raw) {
  auto* race = static_cast<CloseRace*>(raw);
  race->waiting = true;
  race->result = WaitForSingleObject(race->target, INFINITE);
  return 0;
}

TEST(Handles, ClosingAHandleWhileAnotherThreadWaitsOnItLeavesTheWaitIntact) {
  // The waiter keeps the object alive until its wait ends; the handle itself
  // is gone at once.
  Probe probe;
  probe.gate = CreateSemaphoreW(nullptr, 0, 1, nullptr);
  CloseRace race;
  race.target = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ProbeEntry, &probe, 0, nullptr));
  ASSERT_NE(race.target, nullptr);
  auto waiter = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WaitForTarget, &race, 0, nullptr));
  ASSERT_NE(waiter, nullptr);
  while (!race.waiting) Sleep(1);
  Sleep(20);  // let it block inside the wait
  EXPECT_TRUE(CloseHandle(race.target));
  EXPECT_EQ(WaitForSingleObject(race.target, 0), WAIT_FAILED);
  EXPECT_EQ(ResumeThread(race.target), static_cast<DWORD>(-1));

  ReleaseSemaphore(probe.gate, 1, nullptr);  // the target ends, which ends the wait
  EXPECT_EQ(WaitForSingleObject(waiter, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(race.result.load(), WAIT_OBJECT_0);
  CloseHandle(waiter);
  CloseHandle(probe.gate);
}

struct SemaphoreCloseRace {
  HANDLE semaphore = nullptr;
  std::atomic<bool> waiting{false};
  std::atomic<DWORD> result{0};
};

unsigned WaitOnSemaphore(void* raw) {
  auto* race = static_cast<SemaphoreCloseRace*>(raw);
  race->waiting = true;
  race->result = WaitForSingleObject(race->semaphore, 1000);
  return 0;
}

unsigned CloseSemaphore(void* raw) {
  CloseHandle(static_cast<SemaphoreCloseRace*>(raw)->semaphore);
  return 0;
}

TEST(Handles, ClosingASemaphoreDoesNotWaitForItsWaiters) {
  // Tearing the object down under a blocked waiter would stall the closer
  // until the waiter gave up, then free what the waiter still uses.
  SemaphoreCloseRace race;
  race.semaphore = CreateSemaphoreW(nullptr, 0, 1, nullptr);
  auto waiter = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WaitOnSemaphore, &race, 0, nullptr));
  ASSERT_NE(waiter, nullptr);
  while (!race.waiting) Sleep(1);
  Sleep(20);  // let it block inside the wait
  auto closer = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, CloseSemaphore, &race, 0, nullptr));
  ASSERT_NE(closer, nullptr);
  // Far less than the waiter's time-out: a closer stuck behind the waiter shows here.
  EXPECT_EQ(WaitForSingleObject(closer, 500), WAIT_OBJECT_0);
  EXPECT_EQ(race.result.load(), 0u);  // still waiting
  EXPECT_EQ(WaitForSingleObject(race.semaphore, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(waiter, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(race.result.load(), WAIT_TIMEOUT);
  WaitForSingleObject(closer, INFINITE);
  CloseHandle(closer);
  CloseHandle(waiter);
}

}  // namespace
