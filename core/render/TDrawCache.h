// The draw cache: gathers the vertices of consecutive triangle-list draws
// into one system-memory buffer and sends them in one user-pointer draw, so
// the many small quads of a 2D frame cost one device call per run of equal
// state. Four-vertex fans of format 2 (quads) are split into triangles and
// batched too; every other draw flushes and goes to the device at once.
// Indexed triangle lists batch in a mode of their own, their indices rebased
// onto the shared buffer. Texture coordinates of every vertex taken in are
// mapped into the device surface of the bound texture (images placed inside
// a larger surface).
//
// Rules: main thread, inside the renderer lock. The facade flushes before
// anything that changes what a batched vertex means (effect, texture,
// matrices, viewport, clip, pass, render target, EndScene). Until
// AllocateBuffers (the renderer option "initcache") and the following format
// change, the capacity is 0 and every draw is dropped.
#pragma once

#include <cstdint>
#include <vector>

#include "core/render/TVertexList.h"

namespace VK50 {

class TRendererState;
class TRendererImpl;

class TDrawCache {
 public:
  static constexpr int kVertexBufferBytes = 0x70000;
  static constexpr int kMaxVertices = 0xffff;
  static constexpr int kIndexCapacity = 0xffff;

  TDrawCache(TRendererState* state, TRendererImpl* impl);
  virtual ~TDrawCache();
  TDrawCache(const TDrawCache&) = delete;
  TDrawCache& operator=(const TDrawCache&) = delete;

  void AllocateBuffers();
  void SetVertexFormat(int format);
  void AddVertices(int type, const TVertexList& list);
  void AddIndexedVertices(const TVertexList& list, int type, const std::uint16_t* indices, int indexCount);
  void Flush();

  int GetCapacity() const { return mCapacity; }
  int GetBatchedVertexCount() const { return mBatchedVertices; }
  int GetBatchedIndexCount() const { return mBatchedIndices; }
  const std::uint16_t* GetIndices() const { return mIndices; }
  bool IsIndexedMode() const { return mIndexed; }

 private:
  // Copies the vertices to the byte offset and maps their coordinates.
  void CopyIn(const TVertexList& list, int byteOffset);
  void TrackBoundTexture();
  // Appends a triangle list (the caller checked the capacity and the mode).
  void AppendTriangles(const TVertexList& list);

  TRendererState* mState;
  TRendererImpl* mImpl;
  std::uint8_t* mVertices = nullptr;
  int mVertexBytes = 0;
  int mStride = 0;
  int mCapacity = 0;
  int mUsedBytes = 0;
  bool mWaiting = false;
  int mBatchedVertices = 0;
  std::uint16_t* mIndices = nullptr;
  int mIndexCapacity = 0;
  int mBatchedIndices = 0;
  bool mIndexed = false;
  TVertexList mBatch;
};

}  // namespace VK50
