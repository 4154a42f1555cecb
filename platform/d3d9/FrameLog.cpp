#include "platform/d3d9/FrameLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/posix/TruncateToInteger.h"

namespace d3d9 {

namespace {

enum : std::uint8_t { kClearTag = 1, kDrawTag = 2 };

// Bytes a draw reads from `count` vertices `stride` apart (the last one only
// as far as its format goes, as the caller's buffer may end there).
std::size_t VertexBytes(swr::VertexFormat format, int stride, int count) {
  if (count <= 0) return 0;
  return static_cast<std::size_t>(count - 1) * static_cast<std::size_t>(stride) +
         static_cast<std::size_t>(swr::VertexStride(format));
}

// Writes values one after another into a buffer the caller sized.
struct ByteWriter {
  std::uint8_t* at;
  template <typename T>
  void Put(const T& value) {
    std::memcpy(at, &value, sizeof(T));
    at += sizeof(T);
  }
};

// Field by field: the structure's padding holds no defined value.
void PutState(ByteWriter& out, const swr::RenderState& s) {
  const std::uint8_t enums[] = {
      static_cast<std::uint8_t>(s.stage.colorOp),     static_cast<std::uint8_t>(s.stage.colorArg1),
      static_cast<std::uint8_t>(s.stage.colorArg2),   static_cast<std::uint8_t>(s.stage.alphaOp),
      static_cast<std::uint8_t>(s.stage.alphaArg1),   static_cast<std::uint8_t>(s.stage.alphaArg2),
      static_cast<std::uint8_t>(s.sampler.minFilter), static_cast<std::uint8_t>(s.sampler.magFilter),
      static_cast<std::uint8_t>(s.sampler.addressU),  static_cast<std::uint8_t>(s.sampler.addressV),
      s.alphaBlend,                                   static_cast<std::uint8_t>(s.srcBlend),
      static_cast<std::uint8_t>(s.dstBlend),          static_cast<std::uint8_t>(s.blendOp),
      s.separateAlpha,                                static_cast<std::uint8_t>(s.srcBlendAlpha),
      static_cast<std::uint8_t>(s.dstBlendAlpha),     static_cast<std::uint8_t>(s.blendOpAlpha),
      s.colorWriteMask,                               s.alphaTest,
      static_cast<std::uint8_t>(s.alphaFunc),         s.alphaRef,
      s.zEnable,                                      s.zWrite,
      static_cast<std::uint8_t>(s.zFunc),             static_cast<std::uint8_t>(s.cull),
      s.scissorTest};
  out.Put(enums);
  out.Put(s.blendFactor);
  out.Put(s.textureFactor);
  const int rect[] = {s.scissor.left, s.scissor.top, s.scissor.right, s.scissor.bottom,
                      s.viewport.x,   s.viewport.y,  s.viewport.width, s.viewport.height};
  out.Put(rect);
  out.Put(s.viewport.minZ);
  out.Put(s.viewport.maxZ);
}

}  // namespace

void FrameLog::StartFrame(int width, int height, bool hasDepth) {
  mCommands.clear();
  mData.clear();
  mStream.clear();
  mSpans.clear();
  mWidth = width;
  mHeight = height;
  mHasDepth = hasDepth;
  mStarted = false;
  mColorCleared = false;
  mDepthCleared = !hasDepth;
  mSelfContained = false;
}

template <typename T>
void FrameLog::Put(const T& value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  mStream.insert(mStream.end(), bytes, bytes + sizeof(T));
}


std::size_t FrameLog::Append(const void* data, std::size_t size) {
  // 8-byte aligned for the replay's reads (the stream's own buffer is); the
  // padding depends only on the stream before it, so equal streams still
  // mean equal calls.
  mStream.resize((mStream.size() + 7) & ~std::size_t{7}, 0);
  const std::size_t offset = mStream.size();
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (size != 0) mStream.insert(mStream.end(), bytes, bytes + size);
  return offset;
}

std::size_t FrameLog::Keep(const void* data, std::size_t bytes) {
  const std::size_t offset = mData.size();
  mData.resize(offset + (bytes + 7) / 8);
  if (bytes) std::memcpy(mData.data() + offset, data, bytes);
  return offset;
}

FrameLog::Span FrameLog::StartSpan(const swr::RenderState& state) const {
  Span span;
  span.begin = mStream.size();
  const swr::Viewport& v = state.viewport;
  span.clipTop = std::max(0, v.y);
  span.clipBottom = std::min(mHeight, v.y + v.height);
  if (state.scissorTest) {
    span.clipTop = std::max(span.clipTop, state.scissor.top);
    span.clipBottom = std::min(span.clipBottom, state.scissor.bottom);
  }
  span.top = span.clipTop;
  span.bottom = span.clipBottom;
  return span;
}

bool FrameLog::CoversTarget(const swr::RenderState& state, const swr::Rect* rects, int rectCount) const {
  const swr::Viewport& v = state.viewport;
  if (v.x > 0 || v.y > 0 || v.x + v.width < mWidth || v.y + v.height < mHeight) return false;
  const swr::Rect& s = state.scissor;
  if (state.scissorTest && (s.left > 0 || s.top > 0 || s.right < mWidth || s.bottom < mHeight)) return false;
  if (!rects) return true;
  // One rectangle over the whole target is enough; a union of smaller ones is
  // taken as partial.
  for (int i = 0; i < rectCount; ++i)
    if (rects[i].left <= 0 && rects[i].top <= 0 && rects[i].right >= mWidth && rects[i].bottom >= mHeight) return true;
  return false;
}

void FrameLog::AddClear(const swr::RenderState& state, unsigned flags, std::uint32_t color, float z,
                        const swr::Rect* rects, int rectCount) {
  const bool whole = CoversTarget(state, rects, rectCount);
  Span span = StartSpan(state);
  if (rects && rectCount > 0) {
    int top = mHeight, bottom = 0;
    for (int i = 0; i < rectCount; ++i) {
      top = std::min(top, rects[i].top);
      bottom = std::max(bottom, rects[i].bottom);
    }
    span.top = std::max(span.clipTop, top);
    span.bottom = std::min(span.clipBottom, bottom);
  }
  if (!mStarted) mSelfContained = whole && (flags & swr::ClearColor) != 0;
  mStarted = true;
  if (whole && (flags & swr::ClearColor)) mColorCleared = true;
  if (whole && (flags & swr::ClearDepth)) mDepthCleared = true;

  Command c;
  c.state = state;
  c.flags = flags;
  c.color = color;
  c.z = z;
  c.rectCount = rects ? rectCount : 0;
  c.rects = Keep(rects, sizeof(swr::Rect) * static_cast<std::size_t>(c.rectCount));
  mCommands.push_back(c);

  // Only what a clear reads: the rest of the state may be left from the last
  // frame's draws.
  Put(kClearTag);
  const swr::Viewport& v = state.viewport;
  const swr::Rect& r = state.scissor;
  const int area[] = {v.x, v.y, v.width, v.height, state.scissorTest, r.left, r.top, r.right, r.bottom};
  Put(area);
  Put(flags);
  Put(color);
  Put(z);
  Put(c.rectCount);
  for (int i = 0; i < c.rectCount; ++i) {
    const int r[] = {rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
    Put(r);
  }
  span.end = mStream.size();
  mSpans.push_back(span);
}

void FrameLog::AddDraw(const swr::RenderState& state, const swr::Matrix& world, const swr::Matrix& view,
                       const swr::Matrix& projection, const TextureRef* texture, swr::Primitive type,
                       swr::VertexFormat format, const void* vertices, int stride, int vertexCount,
                       const std::uint16_t* indices, int primitives) {
  if (!mStarted) mSelfContained = false;
  mStarted = true;
  // With depth on, a draw's pixels depend on the depth buffer's content.
  if (state.zEnable && !mDepthCleared) mSelfContained = false;
  if (!mColorCleared) mSelfContained = false;

  Command& c = mCommands.emplace_back();
  c.isDraw = true;
  c.state = state;
  c.textured = texture != nullptr;
  if (texture) c.texture = texture->texture;
  c.type = type;
  c.format = format;
  c.stride = stride;
  c.vertexCount = vertexCount;
  c.primitives = primitives;
  c.indexed = indices != nullptr;
  const std::size_t vertexBytes = VertexBytes(format, stride, vertexCount);
  const std::size_t indexBytes =
      indices ? sizeof(std::uint16_t) * static_cast<std::size_t>(swr::VerticesForPrimitives(type, primitives)) : 0;

  Span span = StartSpan(state);
  span.isDraw = true;
  span.windowCoordinates = format == swr::VertexFormat::PosRhwColorTex;
  span.stride = stride;
  span.vertexCount = vertexCount;

  // The draw's fields (under 300 bytes) go into the stream in one piece.
  std::uint8_t header[512];
  ByteWriter out{header};
  out.Put(kDrawTag);
  PutState(out, state);
  span.matrices = c.matrices = mStream.size() + static_cast<std::size_t>(out.at - header);
  span.viewportY = state.viewport.y;
  span.viewportHeight = state.viewport.height;
  out.Put(world.m);
  out.Put(view.m);
  out.Put(projection.m);
  const int textureId = texture ? texture->id : 0;
  const std::uint64_t version = texture ? texture->version : 0;
  out.Put(textureId);
  out.Put(version);
  out.Put(static_cast<std::uint8_t>(type));
  out.Put(static_cast<std::uint8_t>(format));
  out.Put(stride);
  out.Put(vertexCount);
  out.Put(primitives);
  out.Put(c.indexed);
  mStream.insert(mStream.end(), header, out.at);
  // The vertices and indices are copied once, into the stream, where the
  // replay reads them too.
  c.vertices = Append(vertices, vertexBytes);
  c.indices = Append(indices, indexBytes);
  span.vertices = c.vertices;
  span.end = mStream.size();
  mSpans.push_back(span);
}

void FrameLog::Run(swr::Rasterizer& raster, const Command& c) const {
  if (!c.isDraw) {
    raster.Clear(c.flags, c.color, c.z, c.rectCount ? reinterpret_cast<const swr::Rect*>(mData.data() + c.rects) : nullptr,
                 c.rectCount);
    return;
  }
  // World, view and projection, one after another in the stream.
  swr::Matrix m[3];
  std::memcpy(m, mStream.data() + c.matrices, sizeof m);
  raster.SetTransform(swr::TransformKind::World, m[0]);
  raster.SetTransform(swr::TransformKind::View, m[1]);
  raster.SetTransform(swr::TransformKind::Projection, m[2]);
  raster.SetTexture(c.textured ? &c.texture : nullptr);
  const void* vertices = mStream.data() + c.vertices;
  if (c.indexed)
    raster.DrawIndexed(c.type, c.format, vertices, c.stride, c.vertexCount,
                       reinterpret_cast<const std::uint16_t*>(mStream.data() + c.indices), c.primitives);
  else
    raster.Draw(c.type, c.format, vertices, c.stride, c.primitives);
}

void FrameLog::Replay(swr::Rasterizer& raster) { ReplayIn(raster, nullptr); }

void FrameLog::Replay(swr::Rasterizer& raster, const std::vector<Rows>& rows) { ReplayIn(raster, &rows); }

void FrameLog::ReplayIn(swr::Rasterizer& raster, const std::vector<Rows>* rows) {
  const swr::RenderState saved = raster.State();
  const swr::Matrix world = raster.GetTransform(swr::TransformKind::World);
  const swr::Matrix view = raster.GetTransform(swr::TransformKind::View);
  const swr::Matrix projection = raster.GetTransform(swr::TransformKind::Projection);
  if (!rows) {
    for (const Command& c : mCommands) {
      raster.State() = c.state;
      Run(raster, c);
    }
  } else {
    // Each command's rows, once: a pass skips what lies outside its range.
    std::vector<Rows>& reach = mReach;
    reach.resize(mCommands.size());
    for (std::size_t i = 0; i < mCommands.size(); ++i) reach[i] = SpanRows(mSpans[i], mStream);
    for (const Rows& range : *rows) {
      for (std::size_t i = 0; i < mCommands.size(); ++i) {
        if (reach[i].bottom <= range.top || reach[i].top >= range.bottom) continue;
        const Command& c = mCommands[i];
        swr::RenderState& state = raster.State();
        state = c.state;
        // Whole rows only: the columns the command may touch stay as they were.
        if (state.scissorTest) {
          state.scissor.top = std::max(state.scissor.top, range.top);
          state.scissor.bottom = std::min(state.scissor.bottom, range.bottom);
        } else {
          state.scissor = {0, range.top, mWidth, range.bottom};
          state.scissorTest = true;
        }
        Run(raster, c);
      }
    }
  }
  raster.State() = saved;
  raster.SetTransform(swr::TransformKind::World, world);
  raster.SetTransform(swr::TransformKind::View, view);
  raster.SetTransform(swr::TransformKind::Projection, projection);
  raster.SetTexture(nullptr);
  DropPending();
}

FrameLog::Rows FrameLog::SpanRows(const Span& span, const std::vector<std::uint8_t>& stream) const {
  Rows rows{span.top, span.bottom};
  if (span.isDraw && span.vertexCount > 0) {
    const std::uint8_t* vertex = stream.data() + span.vertices;
    auto read = [](const std::uint8_t* at, int index) {
      float f;
      std::memcpy(&f, at + sizeof(float) * static_cast<std::size_t>(index), sizeof f);
      return f;
    };
    // The window y of every vertex, as the rasterizer projects it: through
    // world, view and projection onto the viewport, unless the vertex is in
    // window coordinates already.
    double yColumn[4] = {0, 1, 0, 0}, wColumn[4] = {0, 0, 0, 1};
    if (!span.windowCoordinates) {
      double m[3][4][4];
      for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 16; ++i) m[k][i / 4][i % 4] = read(stream.data() + span.matrices + 64 * k, i);
      for (int i = 0; i < 4; ++i) {
        double worldView[4];
        for (int j = 0; j < 4; ++j)
          worldView[j] = m[0][i][0] * m[1][0][j] + m[0][i][1] * m[1][1][j] + m[0][i][2] * m[1][2][j] +
                         m[0][i][3] * m[1][3][j];
        yColumn[i] = wColumn[i] = 0;
        for (int j = 0; j < 4; ++j) {
          yColumn[i] += worldView[j] * m[2][j][1];
          wColumn[i] += worldView[j] * m[2][j][3];
        }
      }
    }
    const double halfHeight = span.viewportHeight * 0.5;
    double low = INFINITY, high = -INFINITY;
    bool known = true;
    for (int i = 0; i < span.vertexCount && known; ++i, vertex += span.stride) {
      const double x = read(vertex, 0), y = read(vertex, 1), z = read(vertex, 2);
      double windowY = y;
      if (!span.windowCoordinates) {
        const double w = x * wColumn[0] + y * wColumn[1] + z * wColumn[2] + wColumn[3];
        const double clipY = x * yColumn[0] + y * yColumn[1] + z * yColumn[2] + yColumn[3];
        // Behind the eye, the rasterizer clips: any row may be reached.
        known = w > 1e-5;
        windowY = span.viewportY + (1.0 - clipY / w) * halfHeight;
      }
      known = known && std::isfinite(windowY) && std::fabs(windowY) < 1e7;
      low = std::min(low, windowY);
      high = std::max(high, windowY);
    }
    // Two rows either side for the rasterizer's rounding of edges and lines.
    if (known) {
      rows.top = std::max(rows.top, platform_posix::TruncateToInt32(std::floor(low)) - 2);
      rows.bottom = std::min(rows.bottom, platform_posix::TruncateToInt32(std::ceil(high)) + 3);
    }
  }
  if (rows.bottom < rows.top) rows.bottom = rows.top;
  return rows;
}

bool FrameLog::ChangedRows(const Recorded& shown, std::vector<Rows>& rows) const {
  rows.clear();
  // Every command of the frame must still be held: the rows are drawn from them.
  if (shown.spans.size() != mSpans.size() || mSpans.size() != mCommands.size() || mSpans.empty()) return false;
  for (std::size_t i = 0; i < mSpans.size(); ++i) {
    const Span& before = shown.spans[i];
    const Span& now = mSpans[i];
    const std::size_t size = now.end - now.begin;
    if (size == before.end - before.begin &&
        std::memcmp(shown.stream.data() + before.begin, mStream.data() + now.begin, size) == 0)
      continue;
    // What the command drew before and draws now: both places change.
    for (const Rows& r : {SpanRows(before, shown.stream), SpanRows(now, mStream)})
      if (r.top < r.bottom) rows.push_back(r);
  }
  if (rows.empty()) return false;
  std::sort(rows.begin(), rows.end(), [](const Rows& a, const Rows& b) { return a.top < b.top; });
  std::size_t kept = 0;
  for (const Rows& r : rows) {
    if (kept && r.top <= rows[kept - 1].bottom)
      rows[kept - 1].bottom = std::max(rows[kept - 1].bottom, r.bottom);
    else
      rows[kept++] = r;
  }
  rows.resize(kept);
  // Every range is one more pass over the frame's commands: join the closest.
  while (rows.size() > static_cast<std::size_t>(kMostRowRanges)) {
    std::size_t closest = 1;
    for (std::size_t i = 2; i < rows.size(); ++i)
      if (rows[i].top - rows[i - 1].bottom < rows[closest].top - rows[closest - 1].bottom) closest = i;
    rows[closest - 1].bottom = rows[closest].bottom;
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(closest));
  }
  int total = 0;
  for (const Rows& r : rows) total += r.bottom - r.top;
  // Above three quarters of the target, the whole frame in one pass costs as much.
  return total * 4 <= mHeight * 3;
}

void FrameLog::TakeStream(Recorded& into) {
  into.stream.swap(mStream);
  into.spans.swap(mSpans);
  mStream.clear();
  mSpans.clear();
}

void FrameLog::DropPending() {
  mCommands.clear();
  mData.clear();
}

}  // namespace d3d9
