#include "platform/swr/Tiles.h"

#include <algorithm>
#include <cmath>

namespace swr::detail {
namespace {

// Bounds of one recorded frame; the owner flushes when one is reached. At
// these sizes a frame holds about 30 MB at most.
constexpr size_t kMaxVertices = size_t{1} << 18;
constexpr size_t kMaxPrimitives = size_t{1} << 18;
constexpr size_t kMaxContexts = size_t{1} << 14;
constexpr size_t kMaxClears = size_t{1} << 12;
constexpr size_t kMaxBinEntries = size_t{1} << 22;

// Rows a primitive spanning window y in [lo, hi] may touch, with a row of
// margin each side for the snapping to sub-pixels.
void RowRange(float lo, float hi, int& top, int& bottom) {
  top = static_cast<int>(std::floor(lo)) - 1;
  bottom = static_cast<int>(std::floor(hi)) + 2;
}

}  // namespace

WorkerPool::WorkerPool(int threads) {
  for (int i = 1; i < threads; ++i) mWorkers.emplace_back(&WorkerPool::WorkerMain, this, i);
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mMutex);
    mStopping = true;
  }
  mWake.notify_all();
  for (std::thread& t : mWorkers) t.join();
}

void WorkerPool::Run(int tasks, const std::function<void(int, int)>& job) {
  if (mWorkers.empty() || tasks <= 1) {
    for (int t = 0; t < tasks; ++t) job(t, 0);
    return;
  }
  {
    std::lock_guard lock(mMutex);
    mJob = &job;
    mTasks = tasks;
    mNextTask.store(0, std::memory_order_relaxed);
    mBusy = static_cast<int>(mWorkers.size());
    ++mGeneration;
  }
  mWake.notify_all();
  Work(0);
  std::unique_lock lock(mMutex);
  mDone.wait(lock, [this] { return mBusy == 0; });
  mJob = nullptr;
}

void WorkerPool::Work(int thread) {
  for (;;) {
    const int task = mNextTask.fetch_add(1, std::memory_order_relaxed);
    if (task >= mTasks) return;
    (*mJob)(task, thread);
  }
}

void WorkerPool::WorkerMain(int thread) {
  uint64_t seen = 0;
  std::unique_lock lock(mMutex);
  for (;;) {
    mWake.wait(lock, [&] { return mStopping || mGeneration != seen; });
    if (mStopping) return;
    seen = mGeneration;
    lock.unlock();
    Work(thread);
    lock.lock();
    if (--mBusy == 0) mDone.notify_one();
  }
}

bool Frame::Full() const {
  return mVertices.size() + 4 > kMaxVertices || mPrimitives.size() >= kMaxPrimitives ||
         mContexts.size() >= kMaxContexts || mClears.size() >= kMaxClears || mBinEntries >= kMaxBinEntries;
}

uint32_t Frame::AddContext(const DrawContext& ctx) {
  mContexts.push_back(ctx);
  mContexts.back().pixels = 0;
  mWidest = std::max(mWidest, ctx.clipRight - ctx.clipLeft);
  return static_cast<uint32_t>(mContexts.size() - 1);
}

void Frame::Bin(Kind kind, uint32_t context, uint32_t first, int top, int bottom) {
  if (top >= bottom) return;
  const uint32_t index = static_cast<uint32_t>(mPrimitives.size());
  mPrimitives.push_back({kind, context, first});
  const int last = (bottom - 1) / kBandRows;
  if (last >= static_cast<int>(mBins.size())) mBins.resize(static_cast<size_t>(last) + 1);
  mBandsUsed = std::max(mBandsUsed, last + 1);
  for (int b = top / kBandRows; b <= last; ++b) mBins[static_cast<size_t>(b)].push_back(index);
  mBinEntries += static_cast<size_t>(last - top / kBandRows + 1);
}

void Frame::AddTriangle(uint32_t context, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
  if (!Drawable(a) || !Drawable(b) || !Drawable(c)) return;
  const DrawContext& ctx = mContexts[context];
  int top, bottom;
  RowRange(std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y}), top, bottom);
  const uint32_t first = static_cast<uint32_t>(mVertices.size());
  mVertices.insert(mVertices.end(), {a, b, c});
  Bin(Kind::Triangle, context, first, std::max(top, ctx.clipTop), std::min(bottom, ctx.clipBottom));
}

void Frame::AddQuad(uint32_t context, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                    const ScreenVertex& d) {
  if (!Drawable(a) || !Drawable(b) || !Drawable(c) || !Drawable(d)) return;
  const DrawContext& ctx = mContexts[context];
  int top, bottom;
  RowRange(std::min({a.y, b.y, c.y, d.y}), std::max({a.y, b.y, c.y, d.y}), top, bottom);
  const uint32_t first = static_cast<uint32_t>(mVertices.size());
  mVertices.insert(mVertices.end(), {a, b, c, d});
  Bin(Kind::Quad, context, first, std::max(top, ctx.clipTop), std::min(bottom, ctx.clipBottom));
}

void Frame::AddLine(uint32_t context, const ScreenVertex& a, const ScreenVertex& b) {
  if (!Drawable(a) || !Drawable(b)) return;
  const DrawContext& ctx = mContexts[context];
  int top, bottom;
  RowRange(std::min(a.y, b.y), std::max(a.y, b.y), top, bottom);
  const uint32_t first = static_cast<uint32_t>(mVertices.size());
  mVertices.insert(mVertices.end(), {a, b});
  Bin(Kind::Line, context, first, std::max(top, ctx.clipTop), std::min(bottom, ctx.clipBottom));
}

void Frame::AddPoint(uint32_t context, const ScreenVertex& v) {
  if (!Drawable(v)) return;
  const DrawContext& ctx = mContexts[context];
  int top, bottom;
  RowRange(v.y, v.y, top, bottom);
  const uint32_t first = static_cast<uint32_t>(mVertices.size());
  mVertices.push_back(v);
  Bin(Kind::Point, context, first, std::max(top, ctx.clipTop), std::min(bottom, ctx.clipBottom));
}

void Frame::AddClear(const ColorTarget& color, const DepthTarget& depth, unsigned flags, uint32_t value, float z,
                     int left, int top, int right, int bottom) {
  const int height = std::max((flags & ClearColor) ? color.height : 0, (flags & ClearDepth) ? depth.height : 0);
  top = std::max(top, 0);
  bottom = std::min(bottom, height);
  if (left >= right || top >= bottom) return;
  mClears.push_back({color, depth, flags, value, z, left, top, right, bottom});
  Bin(Kind::Clear, static_cast<uint32_t>(mClears.size() - 1), 0, top, bottom);
}

void Frame::RunBand(int band, Scratch& scratch, uint64_t& pixels) {
  const int bandTop = band * kBandRows, bandBottom = bandTop + kBandRows;
  DrawContext ctx;
  uint32_t current = UINT32_MAX;
  for (const uint32_t index : mBins[static_cast<size_t>(band)]) {
    const Primitive& p = mPrimitives[index];
    if (p.kind == Kind::Clear) {
      const ClearOp& op = mClears[p.context];
      ClearRect(op.color, op.depth, op.flags, op.value, op.z, op.left, std::max(op.top, bandTop), op.right,
                std::min(op.bottom, bandBottom));
      continue;
    }
    if (p.context != current) {
      pixels += ctx.pixels;
      current = p.context;
      ctx = mContexts[current];
      ctx.scratch = &scratch;
      ctx.clipTop = std::max(ctx.clipTop, bandTop);
      ctx.clipBottom = std::min(ctx.clipBottom, bandBottom);
    }
    const ScreenVertex* v = &mVertices[p.first];
    switch (p.kind) {
      case Kind::Triangle: DrawTriangle(ctx, v[0], v[1], v[2]); break;
      case Kind::Quad: DrawQualifiedQuad(ctx, v[0], v[1], v[2], v[3]); break;
      case Kind::Line: DrawLine(ctx, v[0], v[1]); break;
      case Kind::Point: DrawPoint(ctx, v[0]); break;
      case Kind::Clear: break;
    }
  }
  pixels += ctx.pixels;
}

uint64_t Frame::Run(WorkerPool& pool) {
  const int threads = pool.Threads();
  if (static_cast<int>(mScratch.size()) < threads) mScratch.resize(static_cast<size_t>(threads));
  // Any thread may draw the widest span: sizing every scratch for it now
  // keeps a repeated frame from allocating wherever its bands land.
  for (Scratch& s : mScratch) s.Grow(mWidest);
  mPixels.assign(static_cast<size_t>(threads), 0);
  std::vector<int>& bands = mBandOrder;
  bands.clear();
  for (int b = 0; b < mBandsUsed; ++b)
    if (!mBins[static_cast<size_t>(b)].empty()) bands.push_back(b);
  pool.Run(static_cast<int>(bands.size()), [&](int task, int thread) {
    RunBand(bands[static_cast<size_t>(task)], mScratch[static_cast<size_t>(thread)],
            mPixels[static_cast<size_t>(thread)]);
  });
  uint64_t pixels = 0;
  for (uint64_t p : mPixels) pixels += p;
  for (int b = 0; b < mBandsUsed; ++b) mBins[static_cast<size_t>(b)].clear();
  mBandsUsed = 0;
  mBinEntries = 0;
  mWidest = 0;
  mContexts.clear();
  mVertices.clear();
  mClears.clear();
  mPrimitives.clear();
  return pixels;
}

}  // namespace swr::detail
