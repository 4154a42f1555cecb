// The back buffer's drawing of one frame, held back until Present.
//
// Every clear and draw aimed at the back buffer is kept here, with the state
// it reads, a copy of its vertices and indices, and the identity and content
// version of the texture it samples, instead of going to the rasterizer at
// once. The same calls are also written, field by field, into one byte
// stream: two frames with equal streams and the same textures' contents draw
// the same pixels, provided each starts from nothing the previous frame left
// (SelfContained). Present compares the stream with the last presented one
// and, when they are equal, drops the held work: nothing is rasterized and
// nothing presented. Otherwise, and whenever anything outside the log is
// about to read or change pixels the held work may touch, the device replays
// it into the rasterizer.
//
// Why a recording rather than a "changed" flag raised by the engine: the
// picture is whatever these calls draw, so comparing them misses no change,
// wherever in the engine or the game it comes from. The comparison is exact
// (bytes, not a hash): equal streams are never a coincidence.
//
// Rules: the device serialises every call. A texture named by a held draw
// must keep its pixels unchanged until Replay or DropPending (the device
// pins it and replays before any write to it).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/swr/swr.h"

namespace d3d9 {

class FrameLog {
 public:
  // What a held draw samples: the texture's identity and the version of its
  // content, which changes with every write that does not come from a held
  // draw (locks, copies, use as a render target).
  struct TextureRef {
    int id = 0;
    std::uint64_t version = 0;
    swr::Texture texture;
  };

  // Forgets the stream and every held command: a new frame starts. `width` x
  // `height` is the back buffer; `hasDepth` whether a depth buffer exists.
  void StartFrame(int width, int height, bool hasDepth);

  void AddClear(const swr::RenderState& state, unsigned flags, std::uint32_t color, float z, const swr::Rect* rects,
                int rectCount);
  // The rasterizer's arguments, already checked by the caller: `vertexCount`
  // vertices readable `stride` bytes apart, `indices` null or holding the
  // primitives' indices.
  void AddDraw(const swr::RenderState& state, const swr::Matrix& world, const swr::Matrix& view,
               const swr::Matrix& projection, const TextureRef* texture, swr::Primitive type,
               swr::VertexFormat format, const void* vertices, int stride, int vertexCount,
               const std::uint16_t* indices, int primitives);

  bool HasPending() const { return !mCommands.empty(); }
  // Draws the held commands through `raster` in order, leaving its state,
  // transforms and texture as they were, and forgets them (the stream stays).
  void Replay(swr::Rasterizer& raster);
  // Forgets the held commands without drawing them (the stream stays).
  void DropPending();

  // The frame's calls so far.
  const std::vector<std::uint8_t>& Stream() const { return mStream; }
  // Moves the stream into `into` (whose old buffer the log reuses) and
  // leaves the log's stream empty; only once no command is held.
  void TakeStream(std::vector<std::uint8_t>& into);
  // Whether the frame's pixels depend on nothing drawn before it: its first
  // command clears the whole colour target, and every draw that reads or
  // writes depth comes after a clear of the whole depth buffer.
  bool SelfContained() const { return mSelfContained; }

 private:
  struct Command {
    bool isDraw = false;
    swr::RenderState state;
    // Clear
    unsigned flags = 0;
    std::uint32_t color = 0;
    float z = 0.0f;
    std::size_t rects = 0;  // offset in mData
    int rectCount = 0;
    // Draw
    swr::Matrix world, view, projection;
    bool textured = false;
    swr::Texture texture;
    swr::Primitive type = swr::Primitive::TriangleList;
    swr::VertexFormat format = swr::VertexFormat::PosRhwColorTex;
    std::size_t vertices = 0;  // offset in mStream
    int stride = 0;
    int vertexCount = 0;
    std::size_t indices = 0;  // offset in mStream
    bool indexed = false;
    int primitives = 0;
  };

  bool CoversTarget(const swr::RenderState& state, const swr::Rect* rects, int rectCount) const;
  std::size_t Keep(const void* data, std::size_t bytes);
  // Appends the bytes to the stream at an 8-byte boundary; answers their offset.
  std::size_t Append(const void* data, std::size_t size);
  template <typename T>
  void Put(const T& value);
  void PutState(const swr::RenderState& state);
  void PutMatrix(const swr::Matrix& m);

  std::vector<Command> mCommands;
  // Clear rectangles of the held commands, 8-byte aligned.
  std::vector<std::uint64_t> mData;
  std::vector<std::uint8_t> mStream;
  int mWidth = 0;
  int mHeight = 0;
  bool mHasDepth = false;
  bool mStarted = false;
  bool mColorCleared = false;
  bool mDepthCleared = false;
  bool mSelfContained = false;
};

}  // namespace d3d9
