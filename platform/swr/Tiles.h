// Tiled drawing on worker threads: the recorded frame and the pool that
// runs it.
//
// With more than one thread a draw call only resolves its context and copies
// its vertices; Flush() does the rest on the worker pool in two rounds. The
// front end (vertex fetch, transform, clipping, primitive assembly) runs
// first, a batch of draws per task: each batch records window-space
// primitives with the index of their draw context, binned into the
// horizontal bands (tiles of full width) their rows may touch. Then every
// band runs on one thread, the primitives of every batch in recording order.
// Each thread starts on a block of adjacent bands of its own, the same block
// every flush, so the rows and texels it draws tend to be in its core's cache
// already; a thread done with its block takes bands from the end of the
// others'.
// Bands are whole rows, not squares, because the span loops step along x from
// the start of the span: a tile edge inside a row would start a span
// elsewhere and could change a rounding. Cut only between rows, every pixel
// is computed exactly as the single-thread path computes it: the result is
// identical, not just close.
//
// Work that cannot show is dropped per band: a colour clear, or a quad that
// itself overwrites its pixels, whose pixels in the band a later quad of the
// same frame overwrites completely (QuadOverwrites) is not done there. Only
// blending reads the target inside a frame, and whatever such a draw leaves
// under the later quad is overwritten too; anything outside the rasterizer
// that reads the target flushes first. The pixels are those of doing the work.
//
// Memory: contexts, batches, vertices, primitives and bins live in vectors
// that are cleared, never shrunk, at each flush; Full() asks the owner to
// flush before they pass a fixed bound, so a frame of any size stays within
// it.
//
// Threads: a Frame and a WorkerPool belong to one Rasterizer and are used by
// the thread that calls it; the pool's workers touch only what Run() hands
// them (a batch being filled, a band being drawn, their own thread's
// scratch), and Run() returns after every one of them has finished. The
// calling thread does not draw: it hands the work out and sleeps until done.
// Nothing a task throws leaves it: a task that fails (its memory ran out,
// say) is reported once on stderr and left undone where it stopped, and the
// rest of the frame is drawn.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/swr/Raster.h"

namespace swr::detail {

// Where threads sleep until a condition holds: on the bell, a futex word,
// with no lock to take again once woken. A sleeper counts itself before it
// reads the bell and then the condition; the thread that makes the condition
// true does so before it looks for sleepers (all sequentially consistent).
// So either the sleeper sees the condition, or it is counted and rung; a
// ring that comes before the sleep changes the bell and the sleep ends at
// once. A ring may also come for nothing: the sleeper looks again.
class Doorbell {
 public:
  template <typename Condition>
  void SleepUntil(Condition done) {
    mSleepers.fetch_add(1);
    for (int bell = mBell.load(); !done(); bell = mBell.load()) Wait(bell);
    mSleepers.fetch_sub(1);
  }
  // After the condition was made true: wakes every sleeper.
  void Ring();

 private:
  void Wait(int bell);
  std::atomic<int> mBell{0};
  std::atomic<int> mSleepers{0};
};

// Worker threads that run tasks for the calling thread, which waits. A worker
// that finds no work sleeps almost at once (it polls for a few microseconds
// only), so an idle pool costs nothing between frames. Waking takes longer
// than a short frame's recording: a caller that begins recording the work of
// a round that will need every worker announces it (Expect), and the workers
// wake meanwhile.
// Sleeping workers are woken as a tree (as far as the round has tasks for
// them): a wake-up costs the waker tens of microseconds of its own time and
// the woken thread starts later still, so the caller wakes only the first
// worker, and each worker up by then wakes some of the rest, whoever can
// start a wake-up soonest. (The caller's own time is the drawing thread's:
// more wake-ups from it cost every frame and started no band sooner.) A
// round needs no more than the first worker: the caller waits for the tasks,
// not for every worker, so a worker that sleeps through a round only leaves
// its share to the others.
class WorkerPool {
 public:
  // Starts `threads` workers; with one thread or fewer, Run() works on the
  // calling thread.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Distinct thread numbers Run() hands to jobs: 0 .. Threads() - 1.
  int Threads() const { return mWorkers.empty() ? 1 : static_cast<int>(mWorkers.size()); }

  // Calls job(task, thread) once for every task in [0, tasks), spread over
  // the workers, claimed in increasing order; returns when all are done. A
  // single task runs on the calling thread, as thread 0, which no worker
  // uses meanwhile. A task that throws ends there, counted as done.
  void Run(int tasks, const std::function<void(int task, int thread)>& job);

  // Says that the caller has begun recording the work of the next round.
  // The workers are woken for it now (as for a round) and poll for it, so
  // that they are up when it starts instead of beginning to wake then; one
  // that has polled kExpectPoll without the round coming sleeps again.
  void Expect();

 private:
  // Where one worker sleeps until a new round.
  struct alignas(64) Bed {
    Doorbell doorbell;
  };

  // The claim word: the round's number, its task count and the next task to
  // claim, in one atomic. A claim is a compare-and-swap of the whole word, so
  // it succeeds only for a task of the round the word names, below that same
  // round's count: a worker that read the word before the round ended cannot
  // claim anything once the next round is set up, whatever it read meanwhile.
  static constexpr int kTaskBits = 20;
  static constexpr uint64_t kTaskMask = (uint64_t{1} << kTaskBits) - 1;
  static constexpr int kMaxRoundTasks = static_cast<int>(kTaskMask);
  static uint64_t Pack(uint32_t round, int tasks, int next) {
    return uint64_t{round} << (2 * kTaskBits) | static_cast<uint64_t>(tasks) << kTaskBits |
           static_cast<uint64_t>(next);
  }
  static uint32_t RoundOf(uint64_t word) { return static_cast<uint32_t>(word >> (2 * kTaskBits)); }
  static int TasksOf(uint64_t word) { return static_cast<int>(word >> kTaskBits & kTaskMask); }
  static int NextOf(uint64_t word) { return static_cast<int>(word & kTaskMask); }

  // A wake-up costs the waker about kWakeCost and the woken thread starts
  // about kWakeLatency after it began (in the same unit).
  static constexpr int kWakeCost = 2;
  static constexpr int kWakeLatency = 5;
  // Wake-ups the caller makes itself.
  static constexpr int kCallerWakes = 1;
  // How long a worker woken by Expect() polls for the round: about as long
  // as a sleeping pool takes to be all awake, so a round recorded within that
  // finds every worker up, and a longer recording costs no more than this.
  static constexpr auto kExpectPoll = std::chrono::microseconds(200);

  void WorkerMain(int thread);
  // Starts a round of `tasks` tasks (at most kMaxRoundTasks) and waits for it.
  void RunRound(int tasks, const std::function<void(int, int)>& job);
  // Wakes worker `thread` if it sleeps (after a new round is set).
  void Wake(int thread);

  std::vector<std::thread> mWorkers;
  std::unique_ptr<Bed[]> mBeds;
  // The workers each thread wakes when a round starts: [0] the caller's,
  // [t + 1] worker t's.
  std::vector<std::vector<int>> mWakes;
  // The round's job: set before the round's claim word, read after a claim.
  std::atomic<const std::function<void(int, int)>*> mJob{nullptr};
  std::atomic<bool> mStopping{false};
  // The number of the round Expect() announced.
  std::atomic<uint32_t> mExpected{0};
  // Apart, each on its own cache line: every worker claims tasks from the
  // first and counts the finished ones in the second.
  alignas(64) std::atomic<uint64_t> mClaim{0};
  alignas(64) std::atomic<int> mFinished{0};
  // Where the caller sleeps until the round's last task ends.
  Doorbell mDone;
};

// The primitives of one stretch of a frame, binned by band: either recorded
// by the calling thread as they come (clears, draws too large to defer), or
// filled on a worker by the front end of a run of deferred draws. Each batch
// has cache lines of its own: workers filling neighbouring batches at once
// would otherwise pass the lines of their vectors' ends back and forth on
// every primitive.
class alignas(64) Batch {
 public:
  void AddTriangle(uint32_t context, const DrawContext& ctx, const ScreenVertex& a, const ScreenVertex& b,
                   const ScreenVertex& c);
  void AddQuad(uint32_t context, const DrawContext& ctx, const ScreenVertex& a, const ScreenVertex& b,
               const ScreenVertex& c, const ScreenVertex& d);
  void AddLine(uint32_t context, const DrawContext& ctx, const ScreenVertex& a, const ScreenVertex& b);
  void AddPoint(uint32_t context, const DrawContext& ctx, const ScreenVertex& v);
  void AddClear(const ColorTarget& color, const DepthTarget& depth, unsigned flags, uint32_t value, float z,
                int left, int top, int right, int bottom);

  // The deferred draws this batch holds, as the owner numbered them:
  // [firstJob, endJob); empty for a batch the calling thread records.
  uint32_t FirstJob() const { return mFirstJob; }
  uint32_t EndJob() const { return mEndJob; }

 private:
  friend class Frame;
  static constexpr uint32_t kNoCover = UINT32_MAX;
  // Set in a bin's entry for a primitive whose work a later one may hide or
  // that may hide earlier work (a clear, an overwriting quad): only these
  // are looked at when finding hidden work.
  static constexpr uint32_t kMayHide = uint32_t{1} << 31;
  enum class Kind : uint8_t { Triangle, Quad, Line, Point, Clear };
  struct Primitive {
    Kind kind;
    uint32_t context;  // index into the frame's contexts, or into mClears for Clear
    uint32_t first;    // first vertex in mVertices
    uint32_t cover;    // index into mCovers for a quad that overwrites its pixels, else kNoCover
    uint32_t placed;   // index into mPlaced for a quad
  };
  struct ClearOp {
    ColorTarget color;
    DepthTarget depth;
    unsigned flags;
    uint32_t value;
    float z;
    int left, top, right, bottom;
  };

  void Reset(bool deferred, bool skipHidden);
  bool Full() const;
  void Bin(Kind kind, uint32_t context, uint32_t first, int top, int bottom, uint32_t cover = kNoCover,
           uint32_t placed = 0);

  std::vector<ScreenVertex> mVertices;
  std::vector<ClearOp> mClears;
  std::vector<Primitive> mPrimitives;
  std::vector<Rect> mCovers;                 // pixels each overwriting quad writes
  std::vector<PlacedQuad> mPlaced;           // where each quad lands, placed once for all its bands
  std::vector<std::vector<uint32_t>> mBins;  // primitive indices per band, in order, with kMayHide
  int mBandsUsed = 0;
  size_t mBinEntries = 0;
  bool mDeferred = false;
  bool mSkipHidden = true;
  uint32_t mFirstJob = 0, mEndJob = 0;
  uint32_t mWeight = 0;                      // vertices of the deferred draws it holds
};

class Frame {
 public:
  // Rows per band. Each band sets up again every primitive that crosses it,
  // which at 16 rows cost more than the threads gained: 32 rows still give
  // eight threads three bands each of a 768-row screen.
  static constexpr int kBandRows = 32;

  bool Empty() const { return mUsed == 0; }
  // True when the recorded data reached its bound: flush before adding more.
  bool Full() const;

  // Registers the context the next primitives are drawn with; returns its
  // index for them.
  uint32_t AddContext(const DrawContext& ctx);
  const DrawContext& Context(uint32_t index) const { return mContexts[index]; }

  // The batch the calling thread records into, after everything recorded
  // so far.
  Batch& Recording();
  // Appends deferred draw `job` (numbered by the owner, consecutively),
  // whose front end reads `vertices` vertices, to the frame's last batch of
  // deferred draws when that is the frame's last batch and has room, else to
  // a new one.
  void AddDeferred(uint32_t job, uint32_t vertices);

  // Whether hidden work is dropped (on by default).
  void SetSkipHidden(bool skip) { mSkipHidden = skip; }

  // Fills a batch of deferred draws on worker `thread`.
  using FrontEnd = std::function<void(Batch& batch, int thread)>;

  // Runs the front end of every deferred batch, then draws everything
  // recorded, band by band, in one round on the pool, and forgets it. Returns the pixels
  // that reached the blend stage (dropped quads count as drawn); adds the
  // pixels of dropped work to `skipped`.
  uint64_t Run(WorkerPool& pool, const FrontEnd& frontEnd, uint64_t& skipped);

 private:
  // A primitive of the band being drawn: its batch and index there.
  struct Entry {
    uint32_t batch;
    uint32_t primitive : 31;
    uint32_t mayHide : 1;
  };
  // Per-thread state, on cache lines of its own.
  struct alignas(64) PerThread {
    Scratch scratch;
    uint64_t pixels = 0;
    uint64_t skipped = 0;
    std::vector<Entry> entries;   // the band's primitives, in order
    std::vector<uint8_t> hidden;  // marks of the band's entries whose work cannot show
  };

  Batch& NextBatch(bool deferred);
  // Task `task` of the flush's round on worker `thread`: a front end, or
  // then a band.
  void RunTask(int task, int thread, const FrontEnd& frontEnd);
  // Sizes the per-thread lists for the bands, once every batch is filled.
  void PrepareBands();
  // Marks in `hidden` the entries of the band whose work a later quad
  // overwrites; false when there are none.
  bool MarkHidden(int band, const std::vector<Entry>& entries, std::vector<uint8_t>& hidden) const;
  void RunBand(int band, PerThread& mine);
  // A band not yet taken this round, from the thread's own block if one is
  // left there. Every band task takes one, and there are as many tasks as
  // bands, so none comes away empty.
  int ClaimBand(int thread);

  std::vector<DrawContext> mContexts;
  std::vector<Batch> mBatches;               // the first mUsed are this frame's
  size_t mUsed = 0;
  bool mSkipHidden = true;
  int mWidest = 0;                           // widest clip of any context
  int mBottom = 0;                           // lowest clip bottom of any context
  std::vector<int> mDeferredOrder;           // batches with a front end to run
  int mFrontEnds = 0;                        // tasks of the round that are front ends
  int mBands = 0;                            // bands the round may touch
  int mRoundThreads = 1;                     // threads of the round's pool
  std::unique_ptr<std::atomic<bool>[]> mTaken;  // per band: claimed this round
  int mTakenSize = 0;
  alignas(64) std::atomic<int> mFrontEndsLeft{0};
  alignas(64) std::atomic<bool> mBandsReady{false};
  // Band tasks that come before the last front end has finished sleep here;
  // the thread that finishes it wakes them all at once.
  Doorbell mBandsWake;
  std::vector<PerThread> mThreads;
};

}  // namespace swr::detail
