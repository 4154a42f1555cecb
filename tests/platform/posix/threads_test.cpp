/*
 * Tests the Win32 thread, semaphore, critical section, interlocked, handle and timer calls as the
 * POSIX layer provides them. Worker functions get a shared struct through _beginthreadex's pointer
 * argument and report back through atomics. The main thread polls those atomics or waits on thread
 * handles. Some tests start threads suspended or hold them on a semaphore, so the main thread acts
 * at a known point in the worker's life. The clock test drives timeGetTime through the fake clock
 * in test_clock.h, then switches back to the real clock before timing a real sleep.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "platform/posix/test_clock.h"
#include "platform/win32.h"

namespace {

// runs is incremented only after id and nice are stored, so a nonzero runs means both can be read.
struct Probe {
  std::atomic<int> runs{0};
  std::atomic<DWORD> id{0};
  std::atomic<int> nice{0};
  std::atomic<bool> finished{false};
  HANDLE gate = nullptr;  // semaphore the thread waits on before returning
};

// Reads the nice value of the calling thread by its kernel thread id, so a priority set on this
// thread shows up here. errno is cleared because getpriority can return -1 as a real value. The 7
// returned is checked as the exit code.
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
  // The thread is still suspended, so the 50 ms wait must time out with nothing run.
  EXPECT_EQ(WaitForSingleObject(handle, 50), WAIT_TIMEOUT);
  EXPECT_EQ(probe.runs, 0);

  // ResumeThread answers the suspend count before the call, which is 1 for a thread created
  // suspended.
  EXPECT_EQ(ResumeThread(handle), 1u);
  EXPECT_EQ(WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(probe.runs, 1);
  EXPECT_EQ(probe.id.load(), id);
  EXPECT_NE(probe.id.load(), GetCurrentThreadId());
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(handle, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(CloseHandle(handle));
  // A second close of the same handle fails and sets ERROR_INVALID_HANDLE.
  EXPECT_FALSE(CloseHandle(handle));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Threads, LoweredPriorityAppliesBeforeTheThreadRuns) {
  // Lowering always works without privileges; raising is best effort.
  errno = 0;
  // base is the process's nice value; the probe reports the new thread's own value.
  const int base = getpriority(PRIO_PROCESS, 0);
  Probe probe;
  auto handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ProbeEntry, &probe, CREATE_SUSPENDED, nullptr));
  ASSERT_NE(handle, nullptr);
  // The priority is set while the thread is suspended, and the probe reads its nice value first
  // thing. A value above base therefore shows the change applied before any of its code ran.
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
  // Waiting for runs first means the handle is closed while the thread is alive and held on the
  // gate.
  EXPECT_TRUE(CloseHandle(handle));
  ReleaseSemaphore(probe.gate, 1, nullptr);
  while (!probe.finished) Sleep(1);
  // finished is polled because the handle is already closed. The gate is closed only after
  // finished is set, when the thread's wait on it has returned.
  CloseHandle(probe.gate);
}

TEST(Semaphore, CountsPostsAndRefusesPastTheMaximum) {
  // The count goes 0, 1, 2, with previous receiving the old value; two waits bring it back to 0
  // and a third times out.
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

  // With a maximum of 2, a post from 1 reaches 2 and the next would make 3, so it fails with
  // ERROR_TOO_MANY_POSTS. Creating at 3 above a maximum of 2 returns nullptr.
  HANDLE small = CreateSemaphoreW(nullptr, 1, 2, nullptr);
  EXPECT_TRUE(ReleaseSemaphore(small, 1, nullptr));
  EXPECT_FALSE(ReleaseSemaphore(small, 1, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  CloseHandle(small);

  EXPECT_EQ(CreateSemaphoreW(nullptr, 3, 2, nullptr), nullptr);
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

unsigned PostTwice(void* raw) {
  // The delay lets the main thread block before the posts, so the test covers a waiter being
  // woken.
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
  // Joining before closing keeps the poster from using a closed semaphore.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CloseHandle(semaphore);
}

// counter changes only inside section; entered holds the outcome of the latest TryFromOtherThread.
struct Shared {
  CRITICAL_SECTION section;
  long counter = 0;
  std::atomic<bool> entered{false};
};

unsigned TryFromOtherThread(void* raw) {
  auto* shared = static_cast<Shared*>(raw);
  shared->entered = TryEnterCriticalSection(&shared->section) != FALSE;
  // Leaves only after a successful try, so the owner's depth is untouched.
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
  LeaveCriticalSection(&shared.section);
  // Three enters and two leaves leave the depth at 1.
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

TEST(Clock, FakeClockIsSharedAndWraps) {
  // Starts 16 below the point where the 32-bit count wraps.
  platform_test::SetFakeClock(0xFFFFFFF0u);
  EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
  Sleep(5);  // real sleep, clock stays still
  EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
  const DWORD before = timeGetTime();
  // 0xFFFFFFF0 + 0x20 wraps to 0x10, and 0x10 - 0xFFFFFFF0 in DWORD arithmetic comes back to 0x20.
  platform_test::AdvanceFakeClock(0x20);
  EXPECT_EQ(timeGetTime(), 0x10u);
  EXPECT_EQ(timeGetTime() - before, 0x20u);  // unsigned difference survives the wrap

  platform_test::UseRealClock();
  const DWORD start = timeGetTime();
  Sleep(30);
  const DWORD elapsed = timeGetTime() - start;
  // Allows one millisecond less than the sleep for rounding in the millisecond clock.
  EXPECT_GE(elapsed, 29u);
  EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
}


// waiting is set just before the wait starts, and result holds what the wait returned.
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
  // Closing removes the handle at once, so a wait on it fails and ResumeThread answers -1.
  EXPECT_TRUE(CloseHandle(race.target));
  EXPECT_EQ(WaitForSingleObject(race.target, 0), WAIT_FAILED);
  EXPECT_EQ(ResumeThread(race.target), static_cast<DWORD>(-1));

  ReleaseSemaphore(probe.gate, 1, nullptr);  // the target ends, which ends the wait
  EXPECT_EQ(WaitForSingleObject(waiter, INFINITE), WAIT_OBJECT_0);
  // The waiter still sees the thread's end as WAIT_OBJECT_0.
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
  // The finite time-out lets a waiter whose semaphore was closed still return.
  race->result = WaitForSingleObject(race->semaphore, 1000);
  return 0;
}

// Closing from a separate thread lets the test time the close instead of hanging inside it.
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
  // Nothing ever posts, and WAIT_OBJECT_0 is also 0, so 0 here means the wait has not returned
  // yet.
  EXPECT_EQ(race.result.load(), 0u);  // still waiting
  EXPECT_EQ(WaitForSingleObject(race.semaphore, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(waiter, INFINITE), WAIT_OBJECT_0);
  // The waiter ends by its own 1000 ms time-out, not by the close.
  EXPECT_EQ(race.result.load(), WAIT_TIMEOUT);
  WaitForSingleObject(closer, INFINITE);
  CloseHandle(closer);
  CloseHandle(waiter);
}

}  // namespace
