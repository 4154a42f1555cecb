#include "platform/swr/Tiles.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <cxxabi.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "platform/posix/TruncateToInteger.h"

namespace swr::detail {
namespace {

// Bounds of one recorded frame; the owner flushes when one is reached. At
// these sizes a frame holds about 30 MB at most.
constexpr size_t kMaxVertices = size_t{1} << 18;
constexpr size_t kMaxPrimitives = size_t{1} << 18;
constexpr size_t kMaxContexts = size_t{1} << 14;
constexpr size_t kMaxClears = size_t{1} << 12;
constexpr size_t kMaxBinEntries = size_t{1} << 22;
constexpr size_t kMaxBatches = size_t{1} << 12;
// Vertices of deferred draws one batch gathers: enough to make the task worth
// handing out, few enough that a frame's front end spreads over every thread.
constexpr uint32_t kBatchVertices = 384;
// How long a thread that ran out of work polls before it sleeps: a few
// microseconds, enough for work that follows at once.
constexpr int kPollSpins = 64;
// How long a band task polls for the front ends before it sleeps. It comes
// only once every front end has been claimed, so it waits for those still
// running, no longer than one batch takes (about 10 us at kBatchVertices);
// a sleeper costs the thread that ends them a wake-up and starts its band
// tens of microseconds late.
constexpr auto kBandPoll = std::chrono::microseconds(20);

// Asks for the cache line at `p` ahead of its use.
inline void Prefetch(const void* p) {
#if defined(__GNUC__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// Reported once: a failure that lasts would otherwise repeat every frame.
std::atomic<bool> sFailureReported{false};

void ReportFailedTask(const char* what) {
  if (sFailureReported.exchange(true)) return;
  std::fprintf(stderr, "swr: a drawing task failed (%s); its part of the frame is left undrawn\n", what);
}

// Runs a task so that nothing it throws goes further: out of a worker it
// would end the process, out of a task the caller runs it would leave the
// frame handed out in part. A task that fails (its memory ran out, say) is
// left undone where it stopped, and everything else goes on.
template <typename Task>
void RunCaught(Task&& task) {
  try {
    task();
  } catch (abi::__forced_unwind&) {
    throw;  // a cancelled thread unwinds to its end
  } catch (const std::exception& e) {
    ReportFailedTask(e.what());
  } catch (...) {
    ReportFailedTask("unknown exception");
  }
}

// Rows a primitive spanning window y in [lo, hi] may touch, with a row of
// margin each side for the snapping to sub-pixels.
// Far values are held to 2^30 first, so the margin cannot overflow.
void RowRange(float lo, float hi, int& top, int& bottom) {
  constexpr float kLimit = 1073741824.0f;
  top = platform_posix::TruncateToInt32(std::floor(std::fmax(-kLimit, std::fmin(lo, kLimit)))) - 1;
  bottom = platform_posix::TruncateToInt32(std::floor(std::fmax(-kLimit, std::fmin(hi, kLimit)))) + 2;
}

// Pixels of [left, right) x [top, bottom) inside the colour target.
uint64_t Covered(const ColorTarget& color, int left, int top, int right, int bottom) {
  const int w = std::min(right, color.width) - std::max(left, 0);
  const int h = std::min(bottom, color.height) - std::max(top, 0);
  return w > 0 && h > 0 ? static_cast<uint64_t>(w) * static_cast<uint64_t>(h) : 0;
}

}  // namespace

void Doorbell::Wait(int bell) {
  static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
  // Sleeps while the bell still holds `bell`; may return early.
  syscall(SYS_futex, reinterpret_cast<int*>(&mBell), FUTEX_WAIT_PRIVATE, bell, nullptr, nullptr, 0);
}

void Doorbell::Ring() {
  if (mSleepers.load() == 0) return;
  mBell.fetch_add(1);
  syscall(SYS_futex, reinterpret_cast<int*>(&mBell), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

WorkerPool::WorkerPool(int threads) {
  if (threads <= 1) return;
  mBeds = std::make_unique<Bed[]>(static_cast<size_t>(threads));
  // Who wakes whom: each wake-up goes to whichever thread can start one
  // soonest, the caller (up to kCallerWakes) or a worker already awake.
  // Workers are numbered in the order they wake.
  mWakes.resize(static_cast<size_t>(threads) + 1);
  std::vector<std::pair<int, int>> free{{0, -1}};  // (time it can start a wake-up, thread; -1 the caller)
  int callerWakes = 0;
  for (int w = 0; w < threads; ++w) {
    auto soonest = std::min_element(free.begin(), free.end());
    const auto [time, waker] = *soonest;
    mWakes[static_cast<size_t>(waker + 1)].push_back(w);
    if (waker < 0 && ++callerWakes == kCallerWakes)
      free.erase(soonest);
    else
      soonest->first += kWakeCost;
    free.emplace_back(time + kWakeLatency, w);
  }
  for (int i = 0; i < threads; ++i) mWorkers.emplace_back(&WorkerPool::WorkerMain, this, i);
}

WorkerPool::~WorkerPool() {
  if (mWorkers.empty()) return;
  mStopping.store(true, std::memory_order_relaxed);
  // A round with no task: every worker sees it and leaves. Every worker is
  // woken here, not through the tree: a worker leaves as soon as it sees the
  // stop, and one that woke only after its parent had gone could miss a
  // wake-up from it.
  mClaim.store(Pack(RoundOf(mClaim.load(std::memory_order_relaxed)) + 1, 0, 0));
  for (int i = 0; i < static_cast<int>(mWorkers.size()); ++i) Wake(i);
  for (std::thread& t : mWorkers) t.join();
}

void WorkerPool::Wake(int thread) {
  if (thread >= static_cast<int>(mWorkers.size())) return;
  // After the round's claim word was stored.
  mBeds[static_cast<size_t>(thread)].doorbell.Ring();
}

void WorkerPool::Run(int tasks, const std::function<void(int, int)>& job) {
  if (mWorkers.empty() || tasks <= 1) {
    for (int t = 0; t < tasks; ++t) RunCaught([&] { job(t, 0); });
    return;
  }
  // More tasks than a claim word holds go in several rounds, in order (never
  // reached by the rasterizer, whose frames are bounded far below).
  for (int first = 0; first < tasks; first += kMaxRoundTasks) {
    const int count = std::min(kMaxRoundTasks, tasks - first);
    if (first == 0 && count == tasks) return RunRound(tasks, job);
    const std::function<void(int, int)> part = [&job, first](int task, int thread) { job(first + task, thread); };
    RunRound(count, part);
  }
}

void WorkerPool::RunRound(int tasks, const std::function<void(int, int)>& job) {
  // Every task of the previous round has finished and nothing can claim one
  // of it any more: no worker reads these until it has claimed a task of
  // the new round, which the release below publishes.
  mJob.store(&job, std::memory_order_relaxed);
  mFinished.store(0, std::memory_order_relaxed);
  const uint32_t round = RoundOf(mClaim.load(std::memory_order_relaxed)) + 1;
  mClaim.store(Pack(round, tasks, 0));
  for (int next : mWakes[0])
    if (next < tasks) Wake(next);
  // A short round is often done within the poll; else sleep.
  for (int spins = 0; spins < kPollSpins; ++spins) {
    if (mFinished.load(std::memory_order_acquire) == tasks) return;
    Pause();
  }
  mDone.SleepUntil([&] { return mFinished.load() == tasks; });
}

void WorkerPool::Expect() {
  if (mWorkers.empty()) return;
  const uint32_t next = RoundOf(mClaim.load(std::memory_order_relaxed)) + 1;
  if (mExpected.load(std::memory_order_relaxed) == next) return;
  mExpected.store(next);
  for (int w : mWakes[0]) Wake(w);
}

void WorkerPool::WorkerMain(int thread) {
  Bed& bed = mBeds[static_cast<size_t>(thread)];
  uint32_t seen = 0;
  for (;;) {
    // Poll a few microseconds (a round that follows at once needs no
    // wake-up), then sleep until a new round. Woken because the next round
    // is expected, wake this thread's share of the others for it too and
    // poll for it a while longer (once).
    uint64_t word = mClaim.load(std::memory_order_acquire);
    bool expecting = false;
    std::chrono::steady_clock::time_point until;
    for (int spins = 0; RoundOf(word) == seen; ++spins) {
      if (spins < kPollSpins || (expecting && (spins % 16 != 0 || std::chrono::steady_clock::now() < until))) {
        Pause();
      } else {
        bed.doorbell.SleepUntil(
            [&] { return RoundOf(mClaim.load()) != seen || (!expecting && mExpected.load() == seen + 1); });
        if (!expecting && RoundOf(mClaim.load()) == seen) {
          expecting = true;
          for (int next : mWakes[static_cast<size_t>(thread) + 1]) Wake(next);
          until = std::chrono::steady_clock::now() + kExpectPoll;
        }
      }
      word = mClaim.load(std::memory_order_acquire);
    }
    seen = RoundOf(word);
    if (mStopping.load(std::memory_order_relaxed)) return;
    // Wake this thread's share of the others, as far as the round has tasks
    // for them.
    const int tasks = TasksOf(word);
    for (int next : mWakes[static_cast<size_t>(thread) + 1])
      if (next < tasks) Wake(next);
    // Claim the round's tasks one by one until none is left. A failed swap
    // reloads the word; one of a later round ends this one's claiming.
    while (RoundOf(word) == seen && NextOf(word) < TasksOf(word)) {
      if (!mClaim.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel, std::memory_order_acquire))
        continue;
      RunCaught([&] { (*mJob.load(std::memory_order_relaxed))(NextOf(word), thread); });
      if (mFinished.fetch_add(1) + 1 == TasksOf(word)) mDone.Ring();
      word = mClaim.load(std::memory_order_acquire);
    }
  }
}

void Batch::Reset(bool deferred, bool skipHidden) {
  for (int b = 0; b < mBandsUsed; ++b) mBins[static_cast<size_t>(b)].clear();
  mBandsUsed = 0;
  mBinEntries = 0;
  mVertices.clear();
  mClears.clear();
  mPrimitives.clear();
  mCovers.clear();
  mPlaced.clear();
  mDeferred = deferred;
  mSkipHidden = skipHidden;
  mFirstJob = mEndJob = 0;
  mWeight = 0;
}

bool Batch::Full() const {
  return mVertices.size() + 4 > kMaxVertices || mPrimitives.size() >= kMaxPrimitives ||
         mClears.size() >= kMaxClears || mBinEntries >= kMaxBinEntries;
}

void Batch::Bin(Kind kind, uint32_t context, uint32_t first, int top, int bottom, uint32_t cover,
               uint32_t placed) {
  if (top >= bottom) return;
  const uint32_t index = static_cast<uint32_t>(mPrimitives.size());
  mPrimitives.push_back({kind, context, first, cover, placed});
  static_assert(kMaxPrimitives <= kMayHide, "a bin entry keeps its mark above the index");
  const uint32_t entry = index | (kind == Kind::Clear || cover != kNoCover ? kMayHide : 0);
  const int last = (bottom - 1) / Frame::kBandRows;
  if (last >= static_cast<int>(mBins.size())) mBins.resize(static_cast<size_t>(last) + 1);
  mBandsUsed = std::max(mBandsUsed, last + 1);
  for (int b = top / Frame::kBandRows; b <= last; ++b) mBins[static_cast<size_t>(b)].push_back(entry);
  mBinEntries += static_cast<size_t>(last - top / Frame::kBandRows + 1);
}

void Batch::AddTriangle(uint32_t context, const DrawContext& ctx, const ScreenVertex& a, const ScreenVertex& b,
                        const ScreenVertex& c) {
  if (!Drawable(a) || !Drawable(b) || !Drawable(c)) return;
  int top, bottom;
  RowRange(std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y}), top, bottom);
  const uint32_t first = static_cast<uint32_t>(mVertices.size());
  mVertices.insert(mVertices.end(), {a, b, c});
  Bin(Kind::Triangle, context, first, std::max(top, ctx.clipTop), std::min(bottom, ctx.clipBottom));
}

void Batch::AddQuad(uint32_t context, const DrawContext& ctx, const ScreenVertex& a, const ScreenVertex& b,
                    const ScreenVertex& c, const ScreenVertex& d) {
  // Placed once here, not again in every band it crosses; binned by the rows
  // it covers, which need no margin.
  PlacedQuad placed;
  if (!PlaceQuad(ctx, a, b, c, d, placed)) return;
  uint32_t cover = kNoCover;
  Rect covered;
  if (mSkipHidden && QuadOverwrites(ctx, a, placed, covered)) {
    cover = static_cast<uint32_t>(mCovers.size());
    mCovers.push_back(covered);
  }
  const uint32_t first = static_cast<uint32_t>(mVertices.size());
  mVertices.insert(mVertices.end(), {a, c});
  mPlaced.push_back(placed);
  Bin(Kind::Quad, context, first, placed.y0, placed.y1, cover, static_cast<uint32_t>(mPlaced.size() - 1));
}

void Batch::AddLine(uint32_t context, const DrawContext& ctx, const ScreenVertex& a, const ScreenVertex& b) {
  if (!Drawable(a) || !Drawable(b)) return;
  int top, bottom;
  RowRange(std::min(a.y, b.y), std::max(a.y, b.y), top, bottom);
  const uint32_t first = static_cast<uint32_t>(mVertices.size());
  mVertices.insert(mVertices.end(), {a, b});
  Bin(Kind::Line, context, first, std::max(top, ctx.clipTop), std::min(bottom, ctx.clipBottom));
}

void Batch::AddPoint(uint32_t context, const DrawContext& ctx, const ScreenVertex& v) {
  if (!Drawable(v)) return;
  int top, bottom;
  RowRange(v.y, v.y, top, bottom);
  const uint32_t first = static_cast<uint32_t>(mVertices.size());
  mVertices.push_back(v);
  Bin(Kind::Point, context, first, std::max(top, ctx.clipTop), std::min(bottom, ctx.clipBottom));
}

void Batch::AddClear(const ColorTarget& color, const DepthTarget& depth, unsigned flags, uint32_t value, float z,
                     int left, int top, int right, int bottom) {
  const int height = std::max((flags & ClearColor) ? color.height : 0, (flags & ClearDepth) ? depth.height : 0);
  top = std::max(top, 0);
  bottom = std::min(bottom, height);
  if (left >= right || top >= bottom) return;
  mClears.push_back({color, depth, flags, value, z, left, top, right, bottom});
  Bin(Kind::Clear, static_cast<uint32_t>(mClears.size() - 1), 0, top, bottom);
}

bool Frame::Full() const {
  return mContexts.size() >= kMaxContexts || mUsed >= kMaxBatches ||
         (mUsed > 0 && !mBatches[mUsed - 1].mDeferred && mBatches[mUsed - 1].Full());
}

uint32_t Frame::AddContext(const DrawContext& ctx) {
  mContexts.push_back(ctx);
  mContexts.back().pixels = 0;
  mWidest = std::max(mWidest, ctx.clipRight - ctx.clipLeft);
  mBottom = std::max(mBottom, ctx.clipBottom);
  return static_cast<uint32_t>(mContexts.size() - 1);
}

Batch& Frame::NextBatch(bool deferred) {
  if (mUsed == mBatches.size()) mBatches.emplace_back();
  Batch& b = mBatches[mUsed++];
  b.Reset(deferred, mSkipHidden);
  return b;
}

Batch& Frame::Recording() {
  if (mUsed > 0 && !mBatches[mUsed - 1].mDeferred) return mBatches[mUsed - 1];
  return NextBatch(false);
}

void Frame::AddDeferred(uint32_t job, uint32_t vertices) {
  Batch* b = mUsed > 0 ? &mBatches[mUsed - 1] : nullptr;
  if (!b || !b->mDeferred || b->mWeight >= kBatchVertices) {
    b = &NextBatch(true);
    b->mFirstJob = job;
  }
  b->mEndJob = job + 1;
  b->mWeight += vertices;
}

bool Frame::MarkHidden(int band, const std::vector<Entry>& entries, std::vector<uint8_t>& hidden) const {
  const int bandTop = band * kBandRows, bandBottom = bandTop + kBandRows;
  std::fill_n(hidden.begin(), entries.size(), uint8_t{0});
  // Walking back from the band's last draw, the rectangles later quads
  // overwrite, clipped to the band: a few of the largest are enough for the
  // full-screen pictures and panels that hide a clear.
  constexpr int kKept = 4;
  Rect later[kKept];
  int kept = 0;
  auto area = [](const Rect& r) { return int64_t{r.right - r.left} * (r.bottom - r.top); };
  auto hiddenBelow = [&](const Rect& r) {
    for (int i = 0; i < kept; ++i)
      if (r.left >= later[i].left && r.right <= later[i].right && r.top >= later[i].top &&
          r.bottom <= later[i].bottom)
        return true;
    return false;
  };
  bool any = false;
  for (size_t k = entries.size(); k-- > 0;) {
    if (!entries[k].mayHide) continue;
    const Batch& batch = mBatches[entries[k].batch];
    const Batch::Primitive& p = batch.mPrimitives[entries[k].primitive];
    if (p.kind == Batch::Kind::Clear) {
      const Batch::ClearOp& op = batch.mClears[p.context];
      if (!(op.flags & ClearColor) || !op.color.pixels) continue;
      const Rect r{std::max(op.left, 0), std::max({op.top, bandTop, 0}), std::min(op.right, op.color.width),
                   std::min({op.bottom, bandBottom, op.color.height})};
      if (r.left < r.right && r.top < r.bottom && hiddenBelow(r)) {
        hidden[k] = 1;
        any = true;
      }
      continue;
    }
    if (p.kind != Batch::Kind::Quad || p.cover == Batch::kNoCover) continue;
    Rect r = batch.mCovers[p.cover];
    r.top = std::max(r.top, bandTop);
    r.bottom = std::min(r.bottom, bandBottom);
    if (r.top >= r.bottom) continue;
    if (hiddenBelow(r)) {
      hidden[k] = 1;
      any = true;
    } else if (kept < kKept) {
      later[kept++] = r;
    } else {
      Rect* smallest =
          std::min_element(later, later + kKept, [&](const Rect& x, const Rect& y) { return area(x) < area(y); });
      if (area(*smallest) < area(r)) *smallest = r;
    }
  }
  return any;
}

void Frame::RunBand(int band, PerThread& mine) {
  const int bandTop = band * kBandRows, bandBottom = bandTop + kBandRows;
  std::vector<Entry>& entries = mine.entries;
  entries.clear();
  bool covers = false;
  for (size_t i = 0; i < mUsed; ++i) {
    const Batch& batch = mBatches[i];
    if (band >= batch.mBandsUsed) continue;
    covers |= !batch.mCovers.empty();
    // The primitives were written by whichever thread ran the batch's front
    // end: each read would wait for a line from another core's cache. Asked
    // for all at once here, the misses overlap instead of coming one by one.
    for (uint32_t p : batch.mBins[static_cast<size_t>(band)]) {
      const uint32_t primitive = p & ~Batch::kMayHide;
      Prefetch(&batch.mPrimitives[primitive]);
      entries.push_back({static_cast<uint32_t>(i), primitive, p >> 31});
    }
  }
  // PrepareBands sized the marks, unless its allocation failed.
  if (covers && mine.hidden.size() < entries.size()) mine.hidden.resize(entries.size());
  const bool anyHidden = covers && MarkHidden(band, entries, mine.hidden);
  DrawContext ctx;
  uint32_t current = UINT32_MAX;
  // How far ahead the draw loop asks for a quad's placement and vertices,
  // which come from the other core's cache too.
  constexpr size_t kAhead = 8;
  for (size_t k = 0; k < entries.size(); ++k) {
    if (k + kAhead < entries.size()) {
      const Batch& next = mBatches[entries[k + kAhead].batch];
      const Batch::Primitive& q = next.mPrimitives[entries[k + kAhead].primitive];
      if (q.kind == Batch::Kind::Quad) Prefetch(&next.mPlaced[q.placed]);
      if (q.kind != Batch::Kind::Clear) {
        Prefetch(&next.mVertices[q.first]);
        Prefetch(reinterpret_cast<const char*>(&next.mVertices[q.first]) + 64);
        // The caller wrote the contexts.
        if (q.context != current) {
          Prefetch(&mContexts[q.context]);
          Prefetch(reinterpret_cast<const char*>(&mContexts[q.context]) + 64);
          Prefetch(reinterpret_cast<const char*>(&mContexts[q.context]) + 128);
        }
      }
    }
    const Batch& batch = mBatches[entries[k].batch];
    const Batch::Primitive& p = batch.mPrimitives[entries[k].primitive];
    const bool drop = anyHidden && mine.hidden[k];
    if (p.kind == Batch::Kind::Clear) {
      const Batch::ClearOp& op = batch.mClears[p.context];
      const int top = std::max(op.top, bandTop), bottom = std::min(op.bottom, bandBottom);
      unsigned flags = op.flags;
      if (drop) {
        flags &= ~ClearColor;
        mine.skipped += Covered(op.color, op.left, top, op.right, bottom);
      }
      if (flags) ClearRect(op.color, op.depth, flags, op.value, op.z, op.left, top, op.right, bottom);
      continue;
    }
    if (drop) {
      // An overwriting quad hands every pixel it covers to the blend stage.
      const Rect& r = batch.mCovers[p.cover];
      const uint64_t n = static_cast<uint64_t>(r.right - r.left) *
                         static_cast<uint64_t>(std::min(r.bottom, bandBottom) - std::max(r.top, bandTop));
      mine.pixels += n;
      mine.skipped += n;
      continue;
    }
    if (p.context != current) {
      mine.pixels += ctx.pixels;
      current = p.context;
      ctx = mContexts[current];
      ctx.scratch = &mine.scratch;
      ctx.clipTop = std::max(ctx.clipTop, bandTop);
      ctx.clipBottom = std::min(ctx.clipBottom, bandBottom);
    }
    const ScreenVertex* v = &batch.mVertices[p.first];
    switch (p.kind) {
      case Batch::Kind::Triangle: DrawTriangle(ctx, v[0], v[1], v[2]); break;
      case Batch::Kind::Quad: {
        PlacedQuad placed = batch.mPlaced[p.placed];
        placed.y0 = std::max(placed.y0, ctx.clipTop);
        placed.y1 = std::min(placed.y1, ctx.clipBottom);
        if (placed.y0 < placed.y1) DrawPlacedQuad(ctx, placed, v[0], v[1]);
        break;
      }
      case Batch::Kind::Line: DrawLine(ctx, v[0], v[1]); break;
      case Batch::Kind::Point: DrawPoint(ctx, v[0]); break;
      case Batch::Kind::Clear: break;
    }
  }
  mine.pixels += ctx.pixels;
}

void Frame::PrepareBands() {
  // Any thread may draw any band: the lists of the fullest band's
  // primitives sized for every thread now keep a repeated frame from
  // allocating wherever its bands land.
  size_t fullest = 0;
  for (int b = 0; b < mBands; ++b) {
    size_t entries = 0;
    for (size_t i = 0; i < mUsed; ++i)
      if (b < mBatches[i].mBandsUsed) entries += mBatches[i].mBins[static_cast<size_t>(b)].size();
    fullest = std::max(fullest, entries);
  }
  for (PerThread& t : mThreads) {
    t.entries.reserve(fullest);
    if (t.hidden.size() < fullest) t.hidden.resize(fullest);
  }
}

void Frame::RunTask(int task, int thread, const FrontEnd& frontEnd) {
  if (task < mFrontEnds) {
    // A front end that fails still counts as finished, or the bands would
    // wait for it for ever; its batch keeps what it recorded.
    RunCaught([&] { frontEnd(mBatches[static_cast<size_t>(mDeferredOrder[static_cast<size_t>(task)])], thread); });
    // The last front end to finish readies the bands for everyone.
    if (mFrontEndsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      RunCaught([this] { PrepareBands(); });
      mBandsReady.store(true);
      mBandsWake.Ring();
    }
    return;
  }
  // Tasks are claimed in order: every front end was claimed before this band
  // and runs on a thread that waits for nothing, so the wait ends. Poll about
  // as long as one front end takes, then sleep until the thread that ends the
  // last front end wakes us.
  if (!mBandsReady.load(std::memory_order_acquire)) {
    const auto until = std::chrono::steady_clock::now() + kBandPoll;
    for (int spins = 1; !mBandsReady.load(std::memory_order_acquire); ++spins) {
      if (spins % 16 != 0 || std::chrono::steady_clock::now() < until) {
        Pause();
        continue;
      }
      mBandsWake.SleepUntil([this] { return mBandsReady.load(); });
      break;
    }
  }
  RunBand(ClaimBand(thread), mThreads[static_cast<size_t>(thread)]);
}

int Frame::ClaimBand(int thread) {
  auto take = [this](int band) {
    std::atomic<bool>& taken = mTaken[static_cast<size_t>(band)];
    return !taken.load(std::memory_order_relaxed) && !taken.exchange(true, std::memory_order_relaxed);
  };
  const int threads = mRoundThreads;
  auto blockStart = [&](int t) { return static_cast<int>(int64_t{t} * mBands / threads); };
  for (int b = blockStart(thread); b < blockStart(thread + 1); ++b)
    if (take(b)) return b;
  // The others' blocks from their ends, where their owners come last.
  for (int k = 1; k <= threads; ++k) {
    const int other = (thread + k) % threads;
    for (int b = blockStart(other + 1); b-- > blockStart(other);)
      if (take(b)) return b;
  }
  return 0;  // not reached: a band is left for every task
}

uint64_t Frame::Run(WorkerPool& pool, const FrontEnd& frontEnd, uint64_t& skipped) {
  const int threads = pool.Threads();
  if (static_cast<int>(mThreads.size()) < threads) mThreads.resize(static_cast<size_t>(threads));
  mRoundThreads = threads;
  // Any thread may draw the widest span and every row of a band: sizing
  // every scratch for them now keeps a repeated frame from allocating
  // wherever its bands land.
  for (PerThread& t : mThreads) {
    t.scratch.Grow(mWidest);
    t.scratch.GrowRows(kBandRows);
    t.pixels = 0;
    t.skipped = 0;
  }

  // One round: the front ends of the deferred batches first, then every
  // band the frame may touch, each band once they are all done. Bands cost
  // their share of the front end nothing more than the wait for the last.
  mDeferredOrder.clear();
  int bands = (mBottom + kBandRows - 1) / kBandRows;
  for (size_t i = 0; i < mUsed; ++i) {
    if (mBatches[i].mDeferred) mDeferredOrder.push_back(static_cast<int>(i));
    bands = std::max(bands, mBatches[i].mBandsUsed);
  }
  mBands = bands;
  mFrontEnds = static_cast<int>(mDeferredOrder.size());
  mFrontEndsLeft.store(mFrontEnds, std::memory_order_relaxed);
  mBandsReady.store(mFrontEnds == 0, std::memory_order_relaxed);
  if (mTakenSize < bands) {
    mTaken = std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(bands));
    mTakenSize = bands;
  }
  for (int b = 0; b < bands; ++b) mTaken[static_cast<size_t>(b)].store(false, std::memory_order_relaxed);
  if (mFrontEnds == 0) RunCaught([this] { PrepareBands(); });
  pool.Run(mFrontEnds + bands, [this, &frontEnd](int task, int thread) { RunTask(task, thread, frontEnd); });

  uint64_t pixels = 0;
  for (const PerThread& t : mThreads) {
    pixels += t.pixels;
    skipped += t.skipped;
  }
  for (size_t i = 0; i < mUsed; ++i) mBatches[i].Reset(false, mSkipHidden);
  mUsed = 0;
  mWidest = 0;
  mBottom = 0;
  mContexts.clear();
  return pixels;
}

}  // namespace swr::detail
