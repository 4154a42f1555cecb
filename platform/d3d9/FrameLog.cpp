#include "platform/d3d9/FrameLog.h"

#include <cstring>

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

}  // namespace

void FrameLog::StartFrame(int width, int height, bool hasDepth) {
  mCommands.clear();
  mData.clear();
  mStream.clear();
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

// Field by field: the structure's padding holds no defined value.
void FrameLog::PutState(const swr::RenderState& s) {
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
  Put(enums);
  Put(s.blendFactor);
  Put(s.textureFactor);
  const int rect[] = {s.scissor.left, s.scissor.top, s.scissor.right, s.scissor.bottom,
                      s.viewport.x,   s.viewport.y,  s.viewport.width, s.viewport.height};
  Put(rect);
  Put(s.viewport.minZ);
  Put(s.viewport.maxZ);
}

void FrameLog::PutMatrix(const swr::Matrix& m) { Put(m.m); }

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

  Command c;
  c.isDraw = true;
  c.state = state;
  c.world = world;
  c.view = view;
  c.projection = projection;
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

  Put(kDrawTag);
  PutState(state);
  PutMatrix(world);
  PutMatrix(view);
  PutMatrix(projection);
  const int textureId = texture ? texture->id : 0;
  const std::uint64_t version = texture ? texture->version : 0;
  Put(textureId);
  Put(version);
  Put(static_cast<std::uint8_t>(type));
  Put(static_cast<std::uint8_t>(format));
  Put(stride);
  Put(vertexCount);
  Put(primitives);
  Put(c.indexed);
  // The vertices and indices are copied once, into the stream, where the
  // replay reads them too.
  c.vertices = Append(vertices, vertexBytes);
  c.indices = Append(indices, indexBytes);
  mCommands.push_back(c);
}

void FrameLog::Replay(swr::Rasterizer& raster) {
  const swr::RenderState saved = raster.State();
  const swr::Matrix world = raster.GetTransform(swr::TransformKind::World);
  const swr::Matrix view = raster.GetTransform(swr::TransformKind::View);
  const swr::Matrix projection = raster.GetTransform(swr::TransformKind::Projection);
  for (const Command& c : mCommands) {
    raster.State() = c.state;
    if (!c.isDraw) {
      raster.Clear(c.flags, c.color, c.z, c.rectCount ? reinterpret_cast<const swr::Rect*>(mData.data() + c.rects) : nullptr,
                   c.rectCount);
      continue;
    }
    raster.SetTransform(swr::TransformKind::World, c.world);
    raster.SetTransform(swr::TransformKind::View, c.view);
    raster.SetTransform(swr::TransformKind::Projection, c.projection);
    raster.SetTexture(c.textured ? &c.texture : nullptr);
    const void* vertices = mStream.data() + c.vertices;
    if (c.indexed)
      raster.DrawIndexed(c.type, c.format, vertices, c.stride, c.vertexCount,
                         reinterpret_cast<const std::uint16_t*>(mStream.data() + c.indices), c.primitives);
    else
      raster.Draw(c.type, c.format, vertices, c.stride, c.primitives);
  }
  raster.State() = saved;
  raster.SetTransform(swr::TransformKind::World, world);
  raster.SetTransform(swr::TransformKind::View, view);
  raster.SetTransform(swr::TransformKind::Projection, projection);
  raster.SetTexture(nullptr);
  DropPending();
}

void FrameLog::TakeStream(std::vector<std::uint8_t>& into) {
  into.swap(mStream);
  mStream.clear();
}

void FrameLog::DropPending() {
  mCommands.clear();
  mData.clear();
}

}  // namespace d3d9
