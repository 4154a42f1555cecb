// Stress of the drawing threads: many small rounds and flushes in a row (most
// announced while they are recorded), with thread counts below, at and above
// the cores, some held to two cores so that workers are preempted anywhere.
// Every task must run exactly once per round, Run() must return only once all
// have, and every flush must end with the single-thread picture.
//
// The counts here keep the suite quick. SWR_STRESS_SECONDS=N runs every
// configuration for N seconds instead (by hand, e.g. under `taskset -c 0,1`
// on a busy machine). A round or flush that never ends fails the test once
// the watchdog's bound passes, instead of hanging it.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "Canvas.h"
#include "platform/swr/Tiles.h"

namespace {

using namespace swrtest;

// The thread counts here are explicit: the suite's second registration of
// this folder (SWR_THREADS=1) would only run the same again.
bool SecondRegistration() {
  const char* env = std::getenv("SWR_THREADS");
  return env && std::strcmp(env, "1") == 0;
}

// Seconds each configuration runs for when set, else 0 (a count instead).
double StressSeconds() {
  const char* env = std::getenv("SWR_STRESS_SECONDS");
  return env ? std::atof(env) : 0.0;
}

// Runs `work` on a thread of its own and waits for it; a run still going
// after the bound is a hang: the process ends failing, with `what` said.
void FinishesWithin(std::chrono::seconds bound, const char* what, const std::function<void()>& work) {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::thread runner([&] {
    work();
    std::lock_guard lock(mutex);
    finished = true;
    done.notify_one();
  });
  std::unique_lock lock(mutex);
  if (!done.wait_for(lock, bound, [&] { return finished; })) {
    std::fprintf(stderr, "HANG: %s did not finish within %lld s\n", what, static_cast<long long>(bound.count()));
    std::fflush(stderr);
    std::_Exit(1);
  }
  lock.unlock();
  runner.join();
}

// Holds the calling thread (and the threads it starts) to at most two of its
// cores while alive.
class TwoCores {
 public:
  TwoCores() {
    sched_getaffinity(0, sizeof(mSaved), &mSaved);
    cpu_set_t set;
    CPU_ZERO(&set);
    int kept = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu)
      if (CPU_ISSET(cpu, &mSaved)) CPU_SET(cpu, &set), ++kept;
    sched_setaffinity(0, sizeof(set), &set);
  }
  ~TwoCores() { sched_setaffinity(0, sizeof(mSaved), &mSaved); }

 private:
  cpu_set_t mSaved;
};

// Rounds (or seconds) per configuration and whether it runs on two cores.
struct Config {
  int threads;
  bool twoCores;
};
const Config kConfigs[] = {{1, false}, {2, true}, {3, true}, {8, true}, {16, true}, {3, false}, {8, false}};

// Loops `step` for `count` iterations, or for the stress seconds when set.
// Returns the iterations run; stops early when step answers false.
long Repeat(long count, const std::function<bool(long)>& step) {
  const double seconds = StressSeconds();
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  long i = 0;
  for (; seconds > 0 ? std::chrono::steady_clock::now() < end : i < count; ++i)
    if (!step(i)) return i + 1;
  return i;
}

TEST(SwrWorkers, EveryTaskOfEveryRoundRunsOnceBeforeRunReturns) {
  if (SecondRegistration()) GTEST_SKIP() << "explicit thread counts";
  constexpr int kMostTasks = 48;
  for (const Config& c : kConfigs) {
    long rounds = 0;
    bool ok = true;
    FinishesWithin(std::chrono::seconds(240), "a round of the worker pool", [&] {
      TwoCores* pinned = c.twoCores ? new TwoCores : nullptr;
      swr::detail::WorkerPool pool(c.threads);
      std::vector<std::atomic<int>> runs(kMostTasks);
      std::atomic<bool> badThread{false};
      rounds = Repeat(10000, [&](long round) {
        // Counts that go up and down from round to round, single tasks too.
        const int tasks = 1 + static_cast<int>((round * 7919) % kMostTasks);
        // Most rounds are announced first, some twice, as a frame being
        // recorded announces its flush; single tasks run on the caller and
        // leave the announced round to a later Run().
        if (round % 3 != 1) pool.Expect();
        if (round % 7 == 0) pool.Expect();
        pool.Run(tasks, [&](int task, int thread) {
          if (thread < 0 || thread >= pool.Threads()) badThread = true;
          runs[static_cast<size_t>(task)].fetch_add(1, std::memory_order_relaxed);
        });
        for (int t = 0; t < kMostTasks; ++t) {
          const int n = runs[static_cast<size_t>(t)].exchange(0, std::memory_order_relaxed);
          if (n != (t < tasks ? 1 : 0)) {
            ADD_FAILURE() << c.threads << " threads, round " << round << ": task " << t << " of " << tasks
                          << " ran " << n << " times";
            ok = false;
          }
        }
        return ok;
      });
      EXPECT_FALSE(badThread.load()) << c.threads << " threads";
      delete pinned;
    });
    if (!ok) return;
    std::printf("%d threads%s: %ld rounds\n", c.threads, c.twoCores ? " on two cores" : "", rounds);
  }
}

// A small frame whose size follows `variant`: a clear, then quad lists in
// colours that change every quad (so the lists are cut into runs and spread
// over several front ends) over a viewport of a few bands. The whole target
// is cleared first.
void SmallFrame(swr::Rasterizer& r, int width, int height, int variant) {
  const int bands = 1 + variant % 5;
  const int rows = std::min(height, bands * 32 - 7);
  swr::RenderState& s = r.State();
  s = swr::RenderState{};
  s.viewport = {0, 0, width, height, 0.0f, 1.0f};
  r.Clear(swr::ClearColor, 0, 1.0f);
  s.viewport = {0, 0, width, rows, 0.0f, 1.0f};
  s.zEnable = false;
  s.cull = swr::Cull::None;
  s.alphaBlend = variant % 2 == 1;
  s.srcBlend = swr::Blend::SrcAlpha;
  s.dstBlend = swr::Blend::InvSrcAlpha;
  s.stage = {swr::StageOp::SelectArg1, swr::StageArg::Diffuse, swr::StageArg::Current,
             swr::StageOp::SelectArg1, swr::StageArg::Diffuse, swr::StageArg::Current};
  r.SetTexture(nullptr);
  r.SetTransform(swr::TransformKind::Projection, HalfPixelOrtho(static_cast<float>(width), static_cast<float>(rows)));
  r.Clear(swr::ClearColor, 0xff000000u | static_cast<uint32_t>(variant) * 0x010203u, 1.0f);
  const int lists = 1 + variant % 3;
  const int quads = 20 + variant * 37 % 300;
  std::vector<ColorVertex> v;
  for (int l = 0; l < lists; ++l) {
    v.clear();
    for (int q = 0; q < quads; ++q) {
      const float x = static_cast<float>((q * 13 + l * 5) % width), y = static_cast<float>((q * 7 + l * 11) % rows);
      const float w = static_cast<float>(3 + q % 9), h = static_cast<float>(2 + q % 7);
      const uint32_t color = 0x80000000u | static_cast<uint32_t>(q * 2654435761u + l) >> 8;
      const ColorVertex a{x, y, 0.5f, color, 0, 0}, b{x + w, y, 0.5f, color, 1, 0}, c{x + w, y + h, 0.5f, color, 1, 1},
          d{x, y + h, 0.5f, color, 0, 1};
      v.insert(v.end(), {a, b, c, a, c, d});
    }
    r.Draw(swr::Primitive::TriangleList, swr::VertexFormat::PosColorTex, v.data(), sizeof v[0], quads * 2);
  }
  r.Flush();
}

TEST(SwrWorkers, ManySmallFlushesMatchTheSingleThread) {
  if (SecondRegistration()) GTEST_SKIP() << "explicit thread counts";
  constexpr int kWidth = 48, kHeight = 160, kVariants = 12;
  std::vector<std::vector<uint32_t>> expected(kVariants);
  for (int variant = 0; variant < kVariants; ++variant) {
    Canvas one(kWidth, kHeight);
    one.r.SetThreadCount(1);
    SmallFrame(one.r, kWidth, kHeight, variant);
    expected[static_cast<size_t>(variant)] = one.pixels;
  }
  for (const Config& c : kConfigs) {
    long flushes = 0;
    bool ok = true;
    FinishesWithin(std::chrono::seconds(240), "a flush of the rasterizer", [&] {
      TwoCores* pinned = c.twoCores ? new TwoCores : nullptr;
      Canvas canvas(kWidth, kHeight);
      canvas.r.SetThreadCount(c.threads);
      flushes = Repeat(1000, [&](long flush) {
        const int variant = static_cast<int>(flush * 5 % kVariants);
        SmallFrame(canvas.r, kWidth, kHeight, variant);
        if (canvas.pixels != expected[static_cast<size_t>(variant)]) {
          ADD_FAILURE() << c.threads << " threads, flush " << flush << " (variant " << variant
                        << ") differs from the single thread";
          ok = false;
        }
        return ok;
      });
      delete pinned;
    });
    if (!ok) return;
    std::printf("%d threads%s: %ld flushes\n", c.threads, c.twoCores ? " on two cores" : "", flushes);
  }
}

}  // namespace
