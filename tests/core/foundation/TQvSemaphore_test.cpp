#include "core/foundation/TQvSemaphore.h"
#include "core/foundation/TThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace VK50;

namespace {

TEST(TQvSemaphore, EachPostLetsOneWaitPass) {
  VK50::TQvSemaphore semaphore;
  semaphore.Post();
  semaphore.Post();
  std::atomic<int> passed{0};
  std::thread waiter([&] {
    semaphore.Wait();
    ++passed;
    semaphore.Wait();
    ++passed;
    semaphore.Wait();  // the third needs a third post
    ++passed;
  });
  while (passed.load() < 2) Sleep(1);
  Sleep(20);
  EXPECT_EQ(passed.load(), 2);
  semaphore.Post();
  waiter.join();
  EXPECT_EQ(passed.load(), 3);
}

// A worker that sleeps on a semaphore between jobs, as the asset loader
// does: its stop request must post, or the destructor would wait forever.
class TWorker : public VK50::TThread {
 public:
  ~TWorker() override {
    RequestStop();
    Join();
  }
  void Run(TThreadData* data) override {
    for (;;) {
      mWake.Wait();
      if (data->stopRequested) return;
      ++mJobs;
    }
  }
  void RequestStop() override {
    VK50::TThread::RequestStop();
    mWake.Post();
  }
  void AddJob() { mWake.Post(); }

  std::atomic<int> mJobs{0};

 private:
  VK50::TQvSemaphore mWake;
};

TEST(TQvSemaphore, WakesAWorkerForEachJobAndForItsStop) {
  auto* worker = new TWorker;
  ASSERT_TRUE(worker->Start(-1));
  for (int i = 0; i < 3; ++i) worker->AddJob();
  while (worker->mJobs.load() < 3) Sleep(1);
  delete worker;
}

}  // namespace
