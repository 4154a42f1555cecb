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

// Pixels of [left, right) x [top, bottom) inside the colour target.
uint64_t Covered(const ColorTarget& color, int left, int top, int right, int bottom) {
  const int w = std::min(right, color.width) - std::max(left, 0);
  const int h = std::min(bottom, color.height) - std::max(top, 0);
  return w > 0 && h > 0 ? static_cast<uint64_t>(w) * static_cast<uint64_t>(h) : 0;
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

void Frame::Bin(Kind kind, uint32_t context, uint32_t first, int top, int bottom, uint32_t cover) {
  if (top >= bottom) return;
  const uint32_t index = static_cast<uint32_t>(mPrimitives.size());
  mPrimitives.push_back({kind, context, first, cover});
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
  uint32_t cover = kNoCover;
  Rect covered;
  if (mSkipHidden && QuadOverwrites(ctx, a, b, c, d, covered)) {
    cover = static_cast<uint32_t>(mCovers.size());
    mCovers.push_back(covered);
  }
  const uint32_t first = static_cast<uint32_t>(mVertices.size());
  mVertices.insert(mVertices.end(), {a, b, c, d});
  Bin(Kind::Quad, context, first, std::max(top, ctx.clipTop), std::min(bottom, ctx.clipBottom), cover);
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

bool Frame::MarkHidden(int band, std::vector<uint8_t>& hidden) const {
  const std::vector<uint32_t>& bin = mBins[static_cast<size_t>(band)];
  const int bandTop = band * kBandRows, bandBottom = bandTop + kBandRows;
  std::fill_n(hidden.begin(), bin.size(), uint8_t{0});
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
  for (size_t k = bin.size(); k-- > 0;) {
    const Primitive& p = mPrimitives[bin[k]];
    if (p.kind == Kind::Clear) {
      const ClearOp& op = mClears[p.context];
      if (!(op.flags & ClearColor) || !op.color.pixels) continue;
      const Rect r{std::max(op.left, 0), std::max({op.top, bandTop, 0}), std::min(op.right, op.color.width),
                   std::min({op.bottom, bandBottom, op.color.height})};
      if (r.left < r.right && r.top < r.bottom && hiddenBelow(r)) {
        hidden[k] = 1;
        any = true;
      }
      continue;
    }
    if (p.kind != Kind::Quad || p.cover == kNoCover) continue;
    Rect r = mCovers[p.cover];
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

void Frame::RunBand(int band, int thread, Scratch& scratch) {
  const int bandTop = band * kBandRows, bandBottom = bandTop + kBandRows;
  uint64_t& pixels = mPixels[static_cast<size_t>(thread)];
  uint64_t& skipped = mSkipped[static_cast<size_t>(thread)];
  std::vector<uint8_t>& hidden = mHidden[static_cast<size_t>(thread)];
  const bool anyHidden = !mCovers.empty() && MarkHidden(band, hidden);
  DrawContext ctx;
  uint32_t current = UINT32_MAX;
  const std::vector<uint32_t>& bin = mBins[static_cast<size_t>(band)];
  for (size_t k = 0; k < bin.size(); ++k) {
    const Primitive& p = mPrimitives[bin[k]];
    const bool drop = anyHidden && hidden[k];
    if (p.kind == Kind::Clear) {
      const ClearOp& op = mClears[p.context];
      const int top = std::max(op.top, bandTop), bottom = std::min(op.bottom, bandBottom);
      unsigned flags = op.flags;
      if (drop) {
        flags &= ~ClearColor;
        skipped += Covered(op.color, op.left, top, op.right, bottom);
      }
      if (flags) ClearRect(op.color, op.depth, flags, op.value, op.z, op.left, top, op.right, bottom);
      continue;
    }
    if (drop) {
      // An overwriting quad hands every pixel it covers to the blend stage.
      const Rect& r = mCovers[p.cover];
      const uint64_t n = static_cast<uint64_t>(r.right - r.left) *
                         static_cast<uint64_t>(std::min(r.bottom, bandBottom) - std::max(r.top, bandTop));
      pixels += n;
      skipped += n;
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

uint64_t Frame::Run(WorkerPool& pool, uint64_t& skipped) {
  const int threads = pool.Threads();
  if (static_cast<int>(mScratch.size()) < threads) mScratch.resize(static_cast<size_t>(threads));
  // Any thread may draw the widest span: sizing every scratch for it now
  // keeps a repeated frame from allocating wherever its bands land.
  for (Scratch& s : mScratch) s.Grow(mWidest);
  mPixels.assign(static_cast<size_t>(threads), 0);
  mSkipped.assign(static_cast<size_t>(threads), 0);
  if (static_cast<int>(mHidden.size()) < threads) mHidden.resize(static_cast<size_t>(threads));
  std::vector<int>& bands = mBandOrder;
  bands.clear();
  size_t fullest = 0;
  for (int b = 0; b < mBandsUsed; ++b)
    if (!mBins[static_cast<size_t>(b)].empty()) {
      bands.push_back(b);
      fullest = std::max(fullest, mBins[static_cast<size_t>(b)].size());
    }
  // Likewise the marks of hidden work, for any band.
  if (!mCovers.empty())
    for (std::vector<uint8_t>& marks : mHidden)
      if (marks.size() < fullest) marks.resize(fullest);
  pool.Run(static_cast<int>(bands.size()), [&](int task, int thread) {
    RunBand(bands[static_cast<size_t>(task)], thread, mScratch[static_cast<size_t>(thread)]);
  });
  uint64_t pixels = 0;
  for (uint64_t p : mPixels) pixels += p;
  for (uint64_t p : mSkipped) skipped += p;
  for (int b = 0; b < mBandsUsed; ++b) mBins[static_cast<size_t>(b)].clear();
  mBandsUsed = 0;
  mBinEntries = 0;
  mWidest = 0;
  mContexts.clear();
  mVertices.clear();
  mClears.clear();
  mPrimitives.clear();
  mCovers.clear();
  return pixels;
}

}  // namespace swr::detail
