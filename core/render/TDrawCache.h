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
// A list with more vertices than the buffer holds (a large model mesh) is
// not batched: it flushes the batch and goes to the device on its own from a
// second buffer grown to the largest such list and kept for the next one.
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
  // A run of quads is sent in draws of about this many bytes, so that the
  // batch the quads are written to and the device copies them from stays in
  // the cache instead of streaming a whole frame's quads through memory.
  static constexpr int kRunChunkBytes = 0x8000;

  TDrawCache(TRendererState* state, TRendererImpl* impl);
  virtual ~TDrawCache();
  TDrawCache(const TDrawCache&) = delete;
  TDrawCache& operator=(const TDrawCache&) = delete;

  void AllocateBuffers();
  void SetVertexFormat(int format);
  void AddVertices(int type, const TVertexList& list);
  void AddIndexedVertices(const TVertexList& list, int type, const std::uint16_t* indices, int indexCount);
  void Flush();

  // A run of textured quads: once the renderer has applied a pass for a 2D
  // quad that went into the batch, the quads that follow with the same
  // effect, texture and handler state serial skip the pass and are written
  // into the batch directly (split into two triangles, their texture
  // coordinates mapped as CopyIn maps them). Every flush ends the run.
  void BeginQuadRun(const void* effect, const void* texture, std::uint32_t serial);
  // Adds the quad TRenderer::BuildPlainQuadVertices makes of four corners
  // (x, y), a packed colour and a texture rectangle (uLeft, vTop, uRight,
  // vBottom) to the run: the same bits, written once into the batch. False,
  // with nothing done, outside a matching run or when the batch has no room
  // for the quad (the caller then draws it the ordinary way).
  bool AddQuadCornersToRun(const void* effect, const void* texture, std::uint32_t serial, const float* corners,
                           std::uint32_t color, const float* uv);
  // What AddVertices(6, that quad) followed by BeginQuadRun does, the quad
  // written once into the batch. False, with at most the vertex format set,
  // when the quad must go the AddVertices way.
  bool StartQuadRun(const void* effect, const void* texture, std::uint32_t serial, const float* corners,
                    std::uint32_t color, const float* uv);

  int GetCapacity() const { return mCapacity; }
  int GetBatchedVertexCount() const { return mBatchedVertices; }
  int GetBatchedIndexCount() const { return mBatchedIndices; }
  const std::uint16_t* GetIndices() const { return mIndices; }
  bool IsIndexedMode() const { return mIndexed; }

 private:
  // Copies the vertices to dst and maps their coordinates.
  void CopyIn(const TVertexList& list, std::uint8_t* dst);
  // Flushes, then draws the list at once from the batch buffer, or from the
  // oversized buffer when it does not fit; indices may be null.
  void DrawAtOnce(int type, const TVertexList& list, const std::uint16_t* indices, int indexCount);
  void TrackBoundTexture();
  // False before the buffers exist, and for formats without vertices.
  bool Drawable(const TVertexList& list) const;
  // Appends a triangle list (the caller checked the capacity and the mode).
  void AppendTriangles(const TVertexList& list);
  // Appends the quad of AddQuadCornersToRun, its texture coordinates mapped
  // as the run's (the caller checked the room).
  void WriteQuadCorners(const float* corners, std::uint32_t color, const float* uv);
  // Sends the run's batch so far as a draw of its own before the quad of
  // this colour and texture rectangle, when that cannot change the picture,
  // keeping the run. False when the run ended meanwhile.
  bool SendRunChunk(std::uint32_t color, const float* uv);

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
  std::vector<std::uint8_t> mOversized;
  // The quad run (null effect: none) and its texture-coordinate mapping.
  const void* mRunEffect = nullptr;
  const void* mRunTexture = nullptr;
  std::uint32_t mRunSerial = 0;
  bool mRunMapped = false;
  float mRunOffsetU = 0, mRunOffsetV = 0, mRunScaleU = 1, mRunScaleV = 1;
};

}  // namespace VK50
