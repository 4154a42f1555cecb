#include "core/render/TDrawCache.h"

#include <cstring>

#include "core/render/TDx9DisplayHandler.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"
#include "core/render/TTextureTracker.h"

namespace VK50 {

TDrawCache::TDrawCache(TRendererState* state, TRendererImpl* impl) : mState(state), mImpl(impl) {}

TDrawCache::~TDrawCache() {
  delete[] mVertices;
  delete[] mIndices;
}

void TDrawCache::AllocateBuffers() {
  if (mVertexBytes < kVertexBufferBytes) {
    delete[] mVertices;
    mVertices = new std::uint8_t[kVertexBufferBytes];
    mVertexBytes = kVertexBufferBytes;
    mBatch.data = mVertices;
  }
  if (mIndexCapacity == 0) {
    mIndexCapacity = kIndexCapacity;
    mIndices = new std::uint16_t[kIndexCapacity];
  }
}

void TDrawCache::SetVertexFormat(int format) {
  if (format == mBatch.format) return;
  Flush();
  mBatch.format = format;
  if (format >= 0 && format <= 3) {
    mStride = VertexStride(format);
    mCapacity = std::min(mVertexBytes / mStride, kMaxVertices);
  }
}

void TDrawCache::CopyIn(const TVertexList& list, int byteOffset) {
  const int bytes = list.count * mStride;
  std::memcpy(mVertices + byteOffset, list.data, static_cast<std::size_t>(bytes));
  const std::shared_ptr<TTexture>& bound = mImpl->GetHandler()->GetBoundTexture();
  const int uvAt = VertexTexCoordOffset(list.format);
  if (!bound || uvAt < 0) return;
  float offsetU, offsetV, scaleU, scaleV;
  bool rotated;
  if (!bound->GetTexCoordTransform(offsetU, offsetV, scaleU, scaleV, rotated)) return;
  for (std::uint8_t* v = mVertices + byteOffset + uvAt; v < mVertices + byteOffset + bytes; v += mStride) {
    float uv[2];
    std::memcpy(uv, v, sizeof uv);
    uv[0] = uv[0] * scaleU + offsetU;
    uv[1] = uv[1] * scaleV + offsetV;
    std::memcpy(v, uv, sizeof uv);
  }
}

void TDrawCache::TrackBoundTexture() { GetTextureTracker()->Use(mImpl->GetHandler()->GetBoundTexture()); }

void TDrawCache::AppendTriangles(const TVertexList& list) {
  CopyIn(list, mUsedBytes);
  mUsedBytes += list.count * mStride;
  mBatchedVertices += list.count;
  mWaiting = true;
}

void TDrawCache::AddVertices(int type, const TVertexList& list) {
  SetVertexFormat(list.format);
  if (list.count > mCapacity || list.count < 0) return;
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
    if (mIndexed) {
      Flush();
      mIndexed = false;
    }
    if (mBatchedVertices + list.count > mCapacity) Flush();
    AppendTriangles(list);
    return;
  }
  Flush();
  CopyIn(list, 0);
  TrackBoundTexture();
  mImpl->GetHandler()->DrawList(TVertexList(list, mVertices), type);
}

void TDrawCache::AddIndexedVertices(const TVertexList& list, int type, const std::uint16_t* indices,
                                    int indexCount) {
  SetVertexFormat(list.format);
  if (list.count > mCapacity || list.count < 0 || indexCount < 0) return;
  if (type != 4 || indexCount > mIndexCapacity) {
    Flush();
    CopyIn(list, 0);
    TrackBoundTexture();
    mImpl->GetHandler()->DrawIndexedList(indexCount, type, TVertexList(list, mVertices), indices);
    return;
  }
  if (!mIndexed) {
    Flush();
    mIndexed = true;
  }
  if (mBatchedVertices + list.count > mCapacity || mBatchedIndices + indexCount > mIndexCapacity) Flush();
  const std::uint16_t base = static_cast<std::uint16_t>(mBatchedVertices);
  for (int i = 0; i < indexCount; ++i) mIndices[mBatchedIndices + i] = static_cast<std::uint16_t>(indices[i] + base);
  mBatchedIndices += indexCount;
  AppendTriangles(list);
}

void TDrawCache::Flush() {
  if (!mWaiting) return;
  mBatch.count = mBatchedVertices;
  mWaiting = false;
  TrackBoundTexture();
  // The handler sets the vertex format and draws nothing when it cannot.
  TDx9DisplayHandler* handler = mImpl->GetHandler();
  if (mIndexed) {
    handler->DrawIndexedList(mBatchedIndices, 4, mBatch, mIndices);
    mBatchedIndices = 0;
  } else {
    handler->DrawList(mBatch, 4);
  }
  mUsedBytes = 0;
  mBatchedVertices = 0;
}

}  // namespace VK50
