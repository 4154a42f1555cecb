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
// When the streams differ command by command only in some draws, and the
// back buffer still holds the last presented picture, the device redraws
// only the rows those draws cover, before and after the change
// (ChangedRows, Replay with rows). Whole rows, because the rasterizer gives
// every row the same pixels wherever a drawing starts or stops vertically
// (its bands rely on that too); a cut inside a row would start a span
// elsewhere and could round differently.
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

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/swr/swr.h"

namespace d3d9 {

class FrameLog {
 public:
  // Where one command lies in the stream, and what its rows are computed from.
  struct Span {
    std::size_t begin = 0, end = 0;
    // The rows its clip lets it touch (viewport, scissor, target).
    int clipTop = 0, clipBottom = 0;
    // A clear's rows; for a draw, where its vertices and transforms lie in
    // the stream, to find the rows its vertices reach.
    bool isDraw = false;
    bool windowCoordinates = false;  // no transform
    int top = 0, bottom = 0;         // a clear's
    std::size_t vertices = 0;
    int stride = 0, vertexCount = 0;
    std::size_t matrices = 0;  // world, view and projection, one after another
    int viewportY = 0, viewportHeight = 0;
  };
  // A presented frame's stream and its commands' spans.
  struct Recorded {
    std::vector<std::uint8_t> stream;
    std::vector<Span> spans;
  };
  // Rows [top, bottom) of the target.
  struct Rows {
    int top = 0, bottom = 0;
  };
  // A frame redrawn in parts is replayed once per range: a few at most.
  static constexpr int kMostRowRanges = 3;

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
  // The same, drawing only within the given rows: each command is clipped to
  // each range in turn. The rest of the target keeps its pixels.
  void Replay(swr::Rasterizer& raster, const std::vector<Rows>& rows);
  // Forgets the held commands without drawing them (the stream stays).
  void DropPending();

  // The frame's calls so far.
  const std::vector<std::uint8_t>& Stream() const { return mStream; }
  // Moves the stream and spans into `into` (whose old buffers the log
  // reuses) and leaves the log's empty; only once no command is held.
  void TakeStream(Recorded& into);
  // The rows where this frame's picture can differ from `shown`'s, when both
  // make the same number of commands and redrawing these rows costs clearly
  // less than the whole frame: at most kMostRowRanges ranges, in order, apart
  // from each other. False when the whole frame is to be drawn.
  bool ChangedRows(const Recorded& shown, std::vector<Rows>& rows) const;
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
    std::size_t matrices = 0;  // offset in mStream of world, view and projection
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

  Rows SpanRows(const Span& span, const std::vector<std::uint8_t>& stream) const;
  Span StartSpan(const swr::RenderState& state) const;
  bool CoversTarget(const swr::RenderState& state, const swr::Rect* rects, int rectCount) const;
  std::size_t Keep(const void* data, std::size_t bytes);
  // Appends the bytes to the stream at an 8-byte boundary; answers their offset.
  std::size_t Append(const void* data, std::size_t size);
  template <typename T>
  void Put(const T& value);
  // Draws one held command with the rasterizer's state as it then stands.
  void Run(swr::Rasterizer& raster, const Command& c) const;
  // Replay over the whole target (no rows) or within the rows.
  void ReplayIn(swr::Rasterizer& raster, const std::vector<Rows>* rows);

  std::vector<Command> mCommands;
  // Clear rectangles of the held commands, 8-byte aligned.
  std::vector<std::uint64_t> mData;
  std::vector<std::uint8_t> mStream;
  std::vector<Span> mSpans;
  // Each held command's rows, while a frame is replayed in rows.
  std::vector<Rows> mReach;
  int mWidth = 0;
  int mHeight = 0;
  bool mHasDepth = false;
  bool mStarted = false;
  bool mColorCleared = false;
  bool mDepthCleared = false;
  bool mSelfContained = false;
};

}  // namespace d3d9
