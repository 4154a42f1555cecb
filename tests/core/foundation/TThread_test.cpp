#include "core/foundation/TThread.h"
#include "core/foundation/TThreadRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "tests/common/ChildTest.h"
#include "tests/common/LogCapture.h"

using namespace VK50;

namespace {

// Records what its body sees, then polls the stop flag the way the sound
// thread does. Touches only the shared data once running, so the base
// destructor may stop it too.
class TProbeThread : public VK50::TThread {
 public:
  void Run(TThreadData* data) override {
    mNumber = TThreadRegistry::Instance().GetCurrentIndex();
    mPriority = GetThreadPriority(data->thread);
    mOwnerSeen = data->owner == this;
    mRunning = true;
    while (!data->stopRequested) Sleep(1);
  }

  std::atomic<int> mNumber{-1};
  std::atomic<int> mPriority{-100};
  std::atomic<bool> mOwnerSeen{false};
  std::atomic<bool> mRunning{false};
};

// In a fresh process whose main thread has not asked for its number, the
// first worker it starts must not take number 0: the main thread's own
// work (a texture made on it loads at once) is told apart by that number.
TEST(TThread, TheThreadThatStartsTheFirstWorkerIsNumberedBeforeIt) {
  if (!child_test::InChild()) {
    EXPECT_EQ(child_test::RunInChild("TThread.TheThreadThatStartsTheFirstWorkerIsNumberedBeforeIt"), "");
    return;
  }
  TProbeThread thread;
  ASSERT_TRUE(thread.Start(0));
  ASSERT_TRUE(test_wait::WaitUntil([&] { return thread.mRunning.load(); }));
  TThreadRegistry& registry = TThreadRegistry::Instance();
  EXPECT_EQ(registry.GetCurrentIndex(), registry.GetMainIndex());
  EXPECT_LT(registry.GetCurrentIndex(), thread.mNumber.load());
  thread.Join();
}

TEST(TThread, RunsItsBodyOnARegisteredThreadAtTheRequestedPriority) {
  const struct {
    int requested;
    int expected;
  } cases[] = {
      {0, THREAD_PRIORITY_NORMAL},
      {-1, THREAD_PRIORITY_BELOW_NORMAL},
      {1, THREAD_PRIORITY_ABOVE_NORMAL},
      {5, THREAD_PRIORITY_LOWEST},
      {-7, THREAD_PRIORITY_LOWEST},
      {2, THREAD_PRIORITY_LOWEST},
  };
  TThreadRegistry::Instance().RegisterCurrent();  // the main thread comes first, as at start-up
  for (const auto& c : cases) {
    TProbeThread thread;
    ASSERT_TRUE(thread.Start(c.requested));
    while (!thread.mRunning) Sleep(1);
    // Set while the thread was suspended, so the body already runs with it.
    EXPECT_EQ(thread.mPriority.load(), c.expected) << "requested " << c.requested;
    EXPECT_TRUE(thread.mOwnerSeen.load());
    EXPECT_GT(thread.mNumber.load(), 0);
    EXPECT_NE(thread.mNumber.load(), TThreadRegistry::Instance().GetCurrentIndex());
    EXPECT_FALSE(thread.IsStopRequested());
    thread.Join();
    EXPECT_TRUE(thread.IsStopRequested());
    thread.Join();  // a second join returns at once
  }
}

// Throws from its body: the exception must end the thread, logged, and
// leave the process running.
class TThrowingThread : public VK50::TThread {
 public:
  ~TThrowingThread() override { Join(); }
  void Run(TThreadData*) override { throw std::runtime_error("the body gave up"); }
};

TEST(TThread, AnExceptionLeavingTheBodyIsLoggedAndEndsOnlyTheThread) {
  // In a death-test child, so that an exception that ends the process fails
  // this test alone: the child exits 0 only once the thread's end is logged
  // and the process runs on past the join.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        LogCapture log;
        TThrowingThread thread;
        if (!thread.Start(0)) std::_Exit(2);
        thread.Join();
        std::_Exit(log.Contains("ERROR: a worker thread ended on an exception: the body gave up") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(TThread, DestroyingStopsAndWaitsForARunningThread) {
  auto* thread = new TProbeThread;
  ASSERT_TRUE(thread->Start(0));
  EXPECT_FALSE(thread->Start(0)) << "one thread per object";
  while (!thread->mRunning) Sleep(1);
  delete thread;  // returns only once the body has seen the stop flag
}

TEST(TThread, AThreadThatWasNeverStartedEndsAtOnce) {
  TProbeThread thread;
  thread.Join();
  EXPECT_FALSE(thread.IsStopRequested());
  thread.RequestStop();
  EXPECT_TRUE(thread.IsStopRequested());
}

}  // namespace
