// Tiled drawing on worker threads: the recorded frame and the pool that
// runs it.
//
// With more than one thread the rasterizer does the front end (vertex fetch,
// transform, clipping, primitive assembly) on the calling thread as each
// draw comes, and records the resulting window-space primitives with a copy
// of their draw context, binned into the horizontal bands (tiles of full
// width) their rows may touch. Flush() runs every band on one thread, its
// primitives in recording order. Bands are whole rows, not squares, because
// the span loops step along x from the start of the span: a tile edge inside
// a row would start a span elsewhere and could change a rounding. Cut only
// between rows, every pixel is computed exactly as the single-thread path
// computes it: the result is identical, not just close.
//
// Work that cannot show is dropped per band: a colour clear, or a quad that
// itself overwrites its pixels, whose pixels in the band a later quad of the
// same frame overwrites completely (QuadOverwrites) is not done there. Only
// blending reads the target inside a frame, and whatever such a draw leaves
// under the later quad is overwritten too; anything outside the rasterizer
// that reads the target flushes first. The pixels are those of doing the work.
//
// Memory: contexts, vertices, primitives and bins live in vectors that are
// cleared, never shrunk, at each flush; Full() asks the owner to flush before
// they pass a fixed bound, so a frame of any size stays within it.
//
// Threads: a Frame and a WorkerPool belong to one Rasterizer and are used by
// the thread that calls it; the pool's workers touch only what Run() hands
// them, and Run() returns after every one of them has finished.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/swr/Raster.h"

namespace swr::detail {

// Threads that run tasks for the calling thread, which works alongside them.
class WorkerPool {
 public:
  // `threads` counts the calling thread: threads - 1 workers are started.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Threads() const { return static_cast<int>(mWorkers.size()) + 1; }

  // Calls job(task, thread) once for every task in [0, tasks), spread over
  // the threads (thread 0 is the caller); returns when all are done.
  void Run(int tasks, const std::function<void(int task, int thread)>& job);

 private:
  void WorkerMain(int thread);
  void Work(int thread);

  std::vector<std::thread> mWorkers;
  std::mutex mMutex;
  std::condition_variable mWake;
  std::condition_variable mDone;
  uint64_t mGeneration = 0;
  int mBusy = 0;
  bool mStopping = false;
  const std::function<void(int, int)>* mJob = nullptr;
  int mTasks = 0;
  std::atomic<int> mNextTask{0};
};

class Frame {
 public:
  // Rows per band: small enough to share a frame among eight threads, large
  // enough that the per-band setup of a primitive stays a small cost.
  static constexpr int kBandRows = 16;

  bool Empty() const { return mPrimitives.empty(); }
  // True when the recorded data reached its bound: flush before adding more.
  bool Full() const;

  // Registers the context the next primitives are drawn with; returns its
  // index for them.
  uint32_t AddContext(const DrawContext& ctx);
  void AddTriangle(uint32_t context, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
  void AddQuad(uint32_t context, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
               const ScreenVertex& d);
  void AddLine(uint32_t context, const ScreenVertex& a, const ScreenVertex& b);
  void AddPoint(uint32_t context, const ScreenVertex& v);
  void AddClear(const ColorTarget& color, const DepthTarget& depth, unsigned flags, uint32_t value, float z, int left,
                int top, int right, int bottom);

  // Whether hidden work is dropped (on by default).
  void SetSkipHidden(bool skip) { mSkipHidden = skip; }

  // Draws everything recorded, band by band on the pool, then forgets it.
  // Returns the pixels that reached the blend stage (dropped quads count as
  // drawn); adds the pixels of dropped work to `skipped`.
  uint64_t Run(WorkerPool& pool, uint64_t& skipped);

 private:
  static constexpr uint32_t kNoCover = UINT32_MAX;
  enum class Kind : uint8_t { Triangle, Quad, Line, Point, Clear };
  struct Primitive {
    Kind kind;
    uint32_t context;  // index into mContexts, or into mClears for Clear
    uint32_t first;    // first vertex in mVertices
    uint32_t cover;    // index into mCovers for a quad that overwrites its pixels, else kNoCover
  };
  struct ClearOp {
    ColorTarget color;
    DepthTarget depth;
    unsigned flags;
    uint32_t value;
    float z;
    int left, top, right, bottom;
  };

  void Bin(Kind kind, uint32_t context, uint32_t first, int top, int bottom, uint32_t cover = kNoCover);
  // Marks in `hidden` the entries of the band's bin whose work a later quad
  // overwrites; false when there are none.
  bool MarkHidden(int band, std::vector<uint8_t>& hidden) const;
  void RunBand(int band, int thread, Scratch& scratch);

  std::vector<DrawContext> mContexts;
  std::vector<ScreenVertex> mVertices;
  std::vector<ClearOp> mClears;
  std::vector<Primitive> mPrimitives;
  std::vector<Rect> mCovers;                 // pixels each overwriting quad writes
  bool mSkipHidden = true;
  std::vector<std::vector<uint32_t>> mBins;  // primitive indices per band, in order
  int mBandsUsed = 0;
  size_t mBinEntries = 0;
  int mWidest = 0;                           // widest clip of any context
  std::vector<int> mBandOrder;               // bands with work, for the pool
  std::vector<Scratch> mScratch;             // one per thread
  std::vector<uint64_t> mPixels;             // one per thread
  std::vector<uint64_t> mSkipped;            // one per thread
  std::vector<std::vector<uint8_t>> mHidden; // one per thread: marks of the band being drawn
};

}  // namespace swr::detail
