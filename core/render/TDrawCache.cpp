/*
 * Gathers the vertices of consecutive triangle-list draws into one byte buffer and hands them to
 * the display handler as a single user-pointer draw. AddVertices and AddIndexedVertices set the
 * vertex format first, which flushes on a change. They then either append to the batch or flush
 * and send the list alone through DrawAtOnce. The quad-run methods write quad vertices straight
 * into the same batch. Every path that takes vertices in maps their texture coordinates through
 * the bound texture's transform. Flush draws whatever is waiting, resets the counts and ends any
 * quad run. AllocateBuffers must come before the format change that gives the batch a capacity.
 */
#include "core/render/TDrawCache.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/render/TDx9DisplayHandler.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"
#include "core/render/TTextureTracker.h"

namespace VK50 {

namespace {

// One mapping for both ways into the batch, so that both give the same bits.
inline void MapTexCoord(float& u, float& v, float offsetU, float offsetV, float scaleU, float scaleV) {
  // Scale first, then offset: with scale 0.5 and offset 0.25, u = 1 becomes 0.75.
  u = u * scaleU + offsetU;
  v = v * scaleV + offsetV;
}

}  // namespace

// No buffers yet, so the capacity stays 0 and Drawable rejects every list until AllocateBuffers
// and a later format change.
TDrawCache::TDrawCache(TRendererState* state, TRendererImpl* impl) : mState(state), mImpl(impl) {}

TDrawCache::~TDrawCache() {
  delete[] mVertices;
  delete[] mIndices;
}

void TDrawCache::AllocateBuffers() {
  // The vertex buffer only grows; a second call keeps the existing buffer. mBatch.data must follow
  // it because Flush draws mBatch.
  if (mVertexBytes < kVertexBufferBytes) {
    delete[] mVertices;
    mVertices = new std::uint8_t[kVertexBufferBytes];
    mVertexBytes = kVertexBufferBytes;
    mBatch.data = mVertices;
  }
  // The index buffer is allocated once, at its fixed capacity.
  if (mIndexCapacity == 0) {
    mIndexCapacity = kIndexCapacity;
    mIndices = new std::uint16_t[kIndexCapacity];
  }
}

void TDrawCache::SetVertexFormat(int format) {
  // An unchanged format keeps the batch growing without a flush.
  if (format == mBatch.format) return;
  // The batched bytes were laid out with the old stride, so they go out before the stride changes.
  Flush();
  mBatch.format = format;
  // Only formats 0 to 3 recompute stride and capacity; any other format keeps the previous values.
  // For a 24-byte stride: 0x70000 / 24 = 19114 vertices, below kMaxVertices.
  if (format >= 0 && format <= 3) {
    mStride = VertexStride(format);
    mCapacity = std::min(mVertexBytes / mStride, kMaxVertices);
  }
}

void TDrawCache::CopyIn(const TVertexList& list, std::uint8_t* dst) {
  // The byte count uses the cache's stride, which SetVertexFormat set from this list's format just
  // before.
  const std::size_t bytes = static_cast<std::size_t>(list.count) * static_cast<std::size_t>(mStride);
  std::memcpy(dst, list.data, bytes);
  const std::shared_ptr<TTexture>& bound = mImpl->GetHandler()->GetBoundTexture();
  const int uvAt = VertexTexCoordOffset(list.format);
  // A list without texture coordinates, or drawn with no texture bound, is copied unchanged.
  if (!bound || uvAt < 0) return;
  float offsetU, offsetV, scaleU, scaleV;
  bool rotated;
  if (!bound->GetTexCoordTransform(offsetU, offsetV, scaleU, scaleV, rotated)) return;
  // Steps through each vertex, rewriting only the u,v pair at uvAt.
  for (std::uint8_t* v = dst + uvAt; v < dst + bytes; v += mStride) {
    float uv[2];
    std::memcpy(uv, v, sizeof uv);
    MapTexCoord(uv[0], uv[1], offsetU, offsetV, scaleU, scaleV);
    std::memcpy(v, uv, sizeof uv);
  }
}

void TDrawCache::DrawAtOnce(int type, const TVertexList& list, const std::uint16_t* indices, int indexCount) {
  // Flushes first so that earlier batched draws reach the device before this one and keep their
  // order.
  Flush();
  std::uint8_t* dst = mVertices;
  // The oversized buffer grows to the largest such list and never shrinks.
  if (list.count > mCapacity) {
    const std::size_t bytes = static_cast<std::size_t>(list.count) * static_cast<std::size_t>(mStride);
    if (mOversized.size() < bytes) mOversized.resize(bytes);
    dst = mOversized.data();
  }
  // Drawing from a copy lets the coordinates be mapped without touching the caller's vertices.
  CopyIn(list, dst);
  TrackBoundTexture();
  if (indices)
    mImpl->GetHandler()->DrawIndexedList(indexCount, type, TVertexList(list, dst), indices);
  else
    mImpl->GetHandler()->DrawList(TVertexList(list, dst), type);
}

bool TDrawCache::Drawable(const TVertexList& list) const {
  // Rejects every list before the buffers exist, a negative count, and a format whose stride is 0.
  return mCapacity > 0 && list.count >= 0 && VertexStride(list.format) > 0;
}

void TDrawCache::TrackBoundTexture() { GetTextureTracker()->Use(mImpl->GetHandler()->GetBoundTexture()); }

void TDrawCache::AppendTriangles(const TVertexList& list) {
  CopyIn(list, mVertices + mUsedBytes);
  // Advances by the copied size, so the next append and Flush see the new end.
  mUsedBytes += list.count * mStride;
  mBatchedVertices += list.count;
  // mWaiting tells Flush there is something to draw.
  mWaiting = true;
}

void TDrawCache::AddVertices(int type, const TVertexList& list) {
  SetVertexFormat(list.format);
  if (!Drawable(list)) return;
  // A list larger than the whole batch cannot be batched and is sent on its own.
  if (list.count > mCapacity) return DrawAtOnce(type, list, nullptr, 0);
  // Matches only a 4-vertex fan of format 2. The six split vertices go back in as a triangle list
  // (type 4) and take the batching path, which copies them out of the static array before
  // returning.
  if (type == 6 && list.count == 4 && list.format == 2) {
    // A quad: the fan 1-2-3-4 as the triangles 1-2-3 and 1-3-4.
    static TVertex2d split[6];
    const auto* fan = static_cast<const TVertex2d*>(list.data);
    split[0] = fan[0];
    split[1] = fan[1];
    split[2] = fan[2];
    split[3] = fan[0];
    split[4] = fan[2];
    split[5] = fan[3];
    AddVertices(4, TVertexList(2, split, 6));
    return;
  }
  if (type == 4) {
    // Plain and indexed triangles share the buffer but need different draw calls, so switching
    // modes flushes.
    if (mIndexed) {
      Flush();
      mIndexed = false;
    }
    // The list fits once the batch is empty, because a larger list was already sent alone.
    if (mBatchedVertices + list.count > mCapacity) Flush();
    AppendTriangles(list);
    return;
  }
  // Any other primitive type is drawn at once.
  DrawAtOnce(type, list, nullptr, 0);
}

void TDrawCache::AddIndexedVertices(const TVertexList& list, int type, const std::uint16_t* indices,
                                    int indexCount) {
  SetVertexFormat(list.format);
  if (!Drawable(list) || indexCount < 0) return;
  // Only triangle lists that fit both buffers batch; everything else is drawn alone with its own
  // indices.
  if (type != 4 || list.count > mCapacity || indexCount > mIndexCapacity)
    return DrawAtOnce(type, list, indices, indexCount);
  if (!mIndexed) {
    Flush();
    mIndexed = true;
  }
  if (mBatchedVertices + list.count > mCapacity || mBatchedIndices + indexCount > mIndexCapacity) Flush();
  // Rebases the incoming indices past the vertices already batched. With 10 vertices waiting,
  // index 2 becomes 12. This stays within 16 bits because the capacity is at most 0xffff.
  const std::uint16_t base = static_cast<std::uint16_t>(mBatchedVertices);
  for (int i = 0; i < indexCount; ++i) mIndices[mBatchedIndices + i] = static_cast<std::uint16_t>(indices[i] + base);
  mBatchedIndices += indexCount;
  AppendTriangles(list);
}

void TDrawCache::BeginQuadRun(const void* effect, const void* texture, std::uint32_t serial) {
  mRunEffect = nullptr;
  // Clears the run first. A run starts only on an unindexed batch of 24-byte format 2 vertices
  // that is still waiting.
  if (!mWaiting || mIndexed || mBatch.format != 2 || mStride != static_cast<int>(sizeof(TVertex2d))) return;
  const std::shared_ptr<TTexture>& bound = mImpl->GetHandler()->GetBoundTexture();
  bool rotated;
  // Caches the bound texture's transform so run quads are mapped without asking the texture each
  // time. Without a transform they pass through unmapped.
  mRunMapped = bound && bound->GetTexCoordTransform(mRunOffsetU, mRunOffsetV, mRunScaleU, mRunScaleV, rotated);
  mRunEffect = effect;
  mRunTexture = texture;
  mRunSerial = serial;
}

bool TDrawCache::SendRunChunk(std::uint32_t color, const float* uv) {
  // The rasterizer pairs the second triangle of a quad with the first of the
  // next when both start with the same vertex; a draw cut where their colour
  // or texture coordinates differ assembles exactly as the whole would.
  TVertex2d last;
  // Three slots back from the end is the first vertex of the last quad's second triangle, its
  // corner 0. The incoming quad's corner 0 carries uv[0], uv[1].
  std::memcpy(&last, mVertices + mUsedBytes - 3 * static_cast<int>(sizeof last), sizeof last);
  float u = uv[0], v = uv[1];
  if (mRunMapped) MapTexCoord(u, v, mRunOffsetU, mRunOffsetV, mRunScaleU, mRunScaleV);
  // The vertices match, so the batch is not cut here. The next quad past the threshold tries
  // again.
  if (last.color == color && std::memcmp(&last.u, &u, sizeof u) == 0 && std::memcmp(&last.v, &v, sizeof v) == 0)
    return true;
  // Saved because Flush clears mRunEffect.
  const void* effect = mRunEffect;
  const void* texture = mRunTexture;
  const std::uint32_t serial = mRunSerial;
  Flush();
  // The draw sets nothing the run depends on unless the handler resent a state.
  if (mImpl->GetHandler()->GetStateSerial() != serial) return false;
  mRunEffect = effect;
  mRunTexture = texture;
  return true;
}

bool TDrawCache::AddQuadCornersToRun(const void* effect, const void* texture, std::uint32_t serial,
                                     const float* corners, std::uint32_t color, const float* uv) {
  // A null effect is no run, so it never matches.
  if (effect != mRunEffect || effect == nullptr || texture != mRunTexture || serial != mRunSerial) return false;
  if (mBatchedVertices + 6 > mCapacity) return false;
  // Past 0x8000 bytes (about 227 quads of 144 bytes) each quad tries to cut the batch into a draw
  // of its own.
  if (mUsedBytes >= kRunChunkBytes && !SendRunChunk(color, uv)) return false;
  WriteQuadCorners(corners, color, uv);
  return true;
}

bool TDrawCache::StartQuadRun(const void* effect, const void* texture, std::uint32_t serial, const float* corners,
                              std::uint32_t color, const float* uv) {
  // AddVertices' way with a quad of format 2, then BeginQuadRun's.
  SetVertexFormat(2);
  // Fails before the buffers exist (capacity 0) and when format 2's stride is not the TVertex2d
  // size.
  if (mCapacity < 6 || mStride != static_cast<int>(sizeof(TVertex2d))) return false;
  if (mIndexed) {
    Flush();
    mIndexed = false;
  }
  if (mBatchedVertices + 6 > mCapacity) Flush();
  const std::shared_ptr<TTexture>& bound = mImpl->GetHandler()->GetBoundTexture();
  bool rotated;
  mRunMapped = bound && bound->GetTexCoordTransform(mRunOffsetU, mRunOffsetV, mRunScaleU, mRunScaleV, rotated);
  // The run fields are set after the write, and nothing flushes in between, so the run starts with
  // this quad in the batch.
  WriteQuadCorners(corners, color, uv);
  mRunEffect = effect;
  mRunTexture = texture;
  mRunSerial = serial;
  return true;
}

void TDrawCache::WriteQuadCorners(const float* corners, std::uint32_t color, const float* uv) {
  // uv holds left, top, right, bottom, so index 0 is the left or top edge and index 1 is the right
  // or bottom edge.
  float u[2] = {uv[0], uv[2]}, v[2] = {uv[1], uv[3]};
  if (mRunMapped) {
    MapTexCoord(u[0], v[0], mRunOffsetU, mRunOffsetV, mRunScaleU, mRunScaleV);
    MapTexCoord(u[1], v[1], mRunOffsetU, mRunOffsetV, mRunScaleU, mRunScaleV);
  }
  // BuildQuadVertices' arithmetic with its identity transform and no
  // offset, kept as it is so that a corner of -0 or infinity gives the same
  // bits as there. The fan 1-2-3-4 goes in as the triangles 1-2-3 and 1-3-4,
  // as AddVertices splits it, stored straight into the batch: a vertex built
  // elsewhere and copied in would be read back before its stores landed.
  std::uint8_t* dst = mVertices + mUsedBytes;
  constexpr int kStride = static_cast<int>(sizeof(TVertex2d));
  static_assert(sizeof(TVertex2d) == 24, "x y z colour u v");
  // Corner order 0-1-2, 0-2-3 for the two triangles.
  static constexpr int kSplit[6] = {0, 1, 2, 0, 2, 3};
#if defined(__SSE2__)
  // Four corners at once, with the same operations in the same order.
  const __m128 c01 = _mm_loadu_ps(corners), c23 = _mm_loadu_ps(corners + 4);
  // corners is x0 y0 x1 y1 x2 y2 x3 y3. These shuffles gather x0..x3 and y0..y3.
  const __m128 cx = _mm_shuffle_ps(c01, c23, _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 cy = _mm_shuffle_ps(c01, c23, _MM_SHUFFLE(3, 1, 3, 1));
  const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
  // Keeps the scalar branch's multiply-by-one, multiply-by-zero and adds, so results such as -0
  // turning to +0, or infinity times 0, come out identical.
  const __m128 x = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(cx, one), _mm_mul_ps(cy, zero)), zero), zero);
  const __m128 y = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(cx, zero), _mm_mul_ps(cy, one)), zero), zero);
  // Each corner's x, y, z and colour, then its u and v.
  const __m128 zc = _mm_castsi128_ps(_mm_set_epi32(static_cast<int>(color), std::bit_cast<int>(0.1f),
                                                   static_cast<int>(color), std::bit_cast<int>(0.1f)));
  const __m128 xy01 = _mm_unpacklo_ps(x, y), xy23 = _mm_unpackhi_ps(x, y);
  // Each entry holds one corner's x, y, z and colour. movelh takes the low halves and movehl the
  // high halves of xy01 and xy23.
  const __m128 head[4] = {_mm_movelh_ps(xy01, zc), _mm_movehl_ps(zc, xy01), _mm_movelh_ps(xy23, zc),
                          _mm_movehl_ps(zc, xy23)};
  const float tail[4][2] = {{u[0], v[0]}, {u[1], v[0]}, {u[1], v[1]}, {u[0], v[1]}};
  for (int slot = 0; slot < 6; ++slot) {
    const int corner = kSplit[slot];
    // The first 16 bytes of a vertex come from one store; u and v follow at byte 16.
    _mm_storeu_ps(reinterpret_cast<float*>(dst + slot * kStride), head[corner]);
    std::memcpy(dst + slot * kStride + 16, tail[corner], 8);
  }
#else
  float x[4], y[4];
  for (int i = 0; i < 4; ++i) {
    x[i] = corners[2 * i] * 1.0f + corners[2 * i + 1] * 0.0f + 0.0f + 0.0f;
    y[i] = corners[2 * i] * 0.0f + corners[2 * i + 1] * 1.0f + 0.0f + 0.0f;
  }
  for (int slot = 0; slot < 6; ++slot) {
    const int corner = kSplit[slot];
    std::uint8_t* at = dst + slot * kStride;
    // Corners 1 and 2 take the right u, and corners 2 and 3 take the bottom v.
    const float z = 0.1f, cu = u[corner == 1 || corner == 2], cv = v[corner >= 2];
    std::memcpy(at, &x[corner], 4);
    std::memcpy(at + 4, &y[corner], 4);
    std::memcpy(at + 8, &z, 4);
    std::memcpy(at + 12, &color, 4);
    std::memcpy(at + 16, &cu, 4);
    std::memcpy(at + 20, &cv, 4);
  }
#endif
  mUsedBytes += 6 * static_cast<int>(sizeof(TVertex2d));
  mBatchedVertices += 6;
  mWaiting = true;
}

void TDrawCache::Flush() {
  // Ends the quad run even when nothing is waiting.
  mRunEffect = nullptr;
  if (!mWaiting) return;
  // mBatch already holds the buffer pointer and the format; only the count is set here.
  mBatch.count = mBatchedVertices;
  mWaiting = false;
  TrackBoundTexture();
  // The handler sets the vertex format and draws nothing when it cannot.
  TDx9DisplayHandler* handler = mImpl->GetHandler();
  if (mIndexed) {
    // The index count is reset only in indexed mode, the only mode that uses it.
    handler->DrawIndexedList(mBatchedIndices, 4, mBatch, mIndices);
    mBatchedIndices = 0;
  } else {
    handler->DrawList(mBatch, 4);
  }
  mUsedBytes = 0;
  mBatchedVertices = 0;
}

}  // namespace VK50
