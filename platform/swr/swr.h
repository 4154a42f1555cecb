// Software rasterizer: the pixel pipeline behind the display device.
//
// It draws points, lines and triangles into a 32-bit colour target with an
// optional depth target, with the fixed-function pipeline the engine uses:
// world x view x projection transform (row vectors, v' = v * M), homogeneous
// clipping against 0 <= z <= w and the x/y planes, viewport mapping with
// MinZ/MaxZ, pixel centres at integer coordinates with the top-left fill
// rule, perspective-correct colour and texture coordinates, one texture
// stage (modulate / select over the diffuse colour, the texture and a
// constant texture factor), point and bilinear sampling with clamp, wrap
// and mirror addressing, alpha test, blending with separate alpha, colour
// write mask, depth test, culling in screen space and the scissor test.
//
// Pixels are 0xAARRGGBB words (A8R8G8B8 in little-endian memory). Every
// pitch here counts elements (pixels or depth values), not bytes.
//
// Arithmetic: sampling, the texture stage and blending each work on 8-bit
// channels and round their result to the nearest integer; a product of two
// channels is x*y/255, a blend (s*fs op d*fd)/255 clamped to 0..255.
// Bilinear filtering uses 8-bit sub-texel weights and rounds halves up.
//
// Threads: with a thread count above one, Draw and Clear only record the
// work (the draw's state and a copy of its vertices) and Flush() transforms,
// clips and draws it in screen tiles on a pool of worker threads while the
// calling thread waits, with exactly the pixels the single-thread path gives. Replacing a target and destroying the
// rasterizer flush first; anything else that reads or writes a target or a
// texture a recorded draw uses must call Flush() before it does.
//
// Rules for callers:
// - A Rasterizer is not thread-safe; the device serialises every call.
// - Targets and textures are borrowed: the memory they describe must stay
//   valid and unmoved until they are replaced or the rasterizer is destroyed,
//   and a texture must stay valid and unchanged until the next Flush() after
//   a draw that used it. Nothing is copied and nothing is freed here.
// - The depth target may be larger than the colour target, never smaller
//   where drawing happens (draws are clipped to the colour target and to the
//   part of the depth target that exists).
// - State is plain data: change State() between draws; the next draw reads it.
#pragma once

#include <cstdint>
#include <memory>

namespace swr {

// Colour target: width x height pixels, rows `pitch` pixels apart.
struct ColorTarget {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
};

// Depth target: float depth in 0..1 (24-bit precision or better).
struct DepthTarget {
  float* depth = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
};

// Texture: read-only A8R8G8B8 pixels, any size (no power-of-two rule).
// `opaque` says every texel's alpha is 255; the tiled path then knows an
// alpha-blended draw of it hides what lies beneath. False is always safe.
struct Texture {
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  bool opaque = false;
};

enum class Filter : uint8_t { Point, Linear };
enum class Address : uint8_t { Clamp, Wrap, Mirror };

struct SamplerState {
  Filter minFilter = Filter::Point;
  Filter magFilter = Filter::Point;
  Address addressU = Address::Wrap;
  Address addressV = Address::Wrap;

  bool operator==(const SamplerState&) const = default;
};

// Texture stage 0. Disable passes the diffuse colour through (as a disabled
// first stage does). `Current` on stage 0 is the diffuse colour; `Factor` is
// RenderState::textureFactor, the same for every pixel of a draw.
enum class StageOp : uint8_t { Disable, SelectArg1, SelectArg2, Modulate };
enum class StageArg : uint8_t { Diffuse, Current, Texture, Factor };

struct StageState {
  StageOp colorOp = StageOp::Modulate;
  StageArg colorArg1 = StageArg::Texture;
  StageArg colorArg2 = StageArg::Current;
  StageOp alphaOp = StageOp::SelectArg1;
  StageArg alphaArg1 = StageArg::Texture;
  StageArg alphaArg2 = StageArg::Current;

  bool operator==(const StageState&) const = default;
};

enum class Blend : uint8_t {
  Zero,
  One,
  SrcColor,
  InvSrcColor,
  SrcAlpha,
  InvSrcAlpha,
  DestAlpha,
  InvDestAlpha,
  DestColor,
  InvDestColor,
  SrcAlphaSat,
  BlendFactor,
  InvBlendFactor,
};

// Subtract is src - dst, RevSubtract dst - src; both clamp at 0.
enum class BlendOp : uint8_t { Add, Subtract, RevSubtract, Min, Max };

enum class Compare : uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

// Which screen-space winding is removed: Cw removes clockwise triangles
// (as seen on screen, y down), Ccw counter-clockwise ones.
enum class Cull : uint8_t { None, Cw, Ccw };

// Colour write mask bits.
enum : uint8_t { WriteRed = 1, WriteGreen = 2, WriteBlue = 4, WriteAlpha = 8, WriteAll = 15 };

// Half-open pixel rectangle [left, right) x [top, bottom).
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool operator==(const Rect&) const = default;
};

struct Viewport {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  float minZ = 0.0f;
  float maxZ = 1.0f;

  bool operator==(const Viewport&) const = default;
};

// Every pipeline state a draw reads. Defaults are those of a freshly created
// display device with a depth buffer attached.
struct RenderState {
  StageState stage;
  SamplerState sampler;

  bool alphaBlend = false;
  Blend srcBlend = Blend::One;
  Blend dstBlend = Blend::Zero;
  BlendOp blendOp = BlendOp::Add;
  bool separateAlpha = false;
  Blend srcBlendAlpha = Blend::One;
  Blend dstBlendAlpha = Blend::Zero;
  BlendOp blendOpAlpha = BlendOp::Add;
  uint32_t blendFactor = 0xffffffffu;  // 0xAARRGGBB, for BlendFactor / InvBlendFactor
  uint32_t textureFactor = 0xffffffffu;  // 0xAARRGGBB, the stage's Factor argument

  uint8_t colorWriteMask = WriteAll;

  bool alphaTest = false;
  Compare alphaFunc = Compare::Always;
  uint8_t alphaRef = 0;

  bool zEnable = true;
  bool zWrite = true;
  Compare zFunc = Compare::LessEqual;

  Cull cull = Cull::Ccw;

  bool scissorTest = false;
  Rect scissor;

  Viewport viewport;

  bool operator==(const RenderState&) const = default;
};

// Row-major 4x4 matrix, row vectors: v' = v * M, translation in row 3.
struct Matrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

enum class TransformKind : uint8_t { World, View, Projection };

enum class Primitive : uint8_t { PointList, LineList, LineStrip, TriangleList, TriangleStrip, TriangleFan };

// Vertex layouts (little-endian, tightly packed within the given stride):
// - PosNormalTex:    x y z, nx ny nz, u v (floats)                 32 bytes;
//                    no diffuse colour, drawn as opaque white.
// - PosColorTex:     x y z (floats), diffuse 0xAARRGGBB, u v       24 bytes.
// - PosRhwColorTex:  x y z rhw (floats), diffuse, u v              28 bytes;
//                    already in window coordinates: no transform and
//                    no clipping except to the viewport, scissor and
//                    targets; a primitive with a non-finite or far-off
//                    position (beyond +-16384) or rhw <= 0 is dropped.
enum class VertexFormat : uint8_t { PosNormalTex, PosColorTex, PosRhwColorTex };

// Natural stride of a vertex format in bytes.
int VertexStride(VertexFormat format);

// Number of vertices (or indices) a draw of `primitives` primitives reads.
int VerticesForPrimitives(Primitive type, int primitives);

enum : unsigned { ClearColor = 1, ClearDepth = 2 };

class Rasterizer {
 public:
  // Starts with the default thread count (SetThreadCount(0)).
  Rasterizer();
  ~Rasterizer();
  Rasterizer(const Rasterizer&) = delete;
  Rasterizer& operator=(const Rasterizer&) = delete;

  // Threads that draw: above one, that many workers, the caller only
  // recording and waiting. 0 picks the default: the environment variable
  // SWR_THREADS when it holds a number from 1 to 64, else one per core
  // the process may run on (at most 64).
  // 1 draws every call at once on the calling thread.
  // Flushes what was recorded before.
  void SetThreadCount(int threads);
  int ThreadCount() const { return mThreads; }

  // Draws everything recorded; a no-op with one thread or nothing pending.
  void Flush();

  // A target with null pixels, a zero size or a pitch below its width
  // unbinds it. Binding a colour target does not touch the viewport: the
  // device sets it.
  void SetColorTarget(const ColorTarget& target);
  void SetDepthTarget(const DepthTarget& target);
  const ColorTarget& GetColorTarget() const { return mColor; }
  const DepthTarget& GetDepthTarget() const { return mDepth; }

  // Null, or a texture with null pixels, a zero size or a pitch below its
  // width, unbinds; a stage argument that reads the texture then reads
  // opaque white. Texture coordinates are scaled by the size at draw time.
  void SetTexture(const Texture* texture);

  RenderState& State() { return mState; }
  const RenderState& State() const { return mState; }

  void SetTransform(TransformKind kind, const Matrix& m);
  const Matrix& GetTransform(TransformKind kind) const;

  // Fills the colour (ClearColor) and/or depth (ClearDepth) inside the
  // viewport, further limited by the scissor rectangle when the scissor test
  // is on and, when rects is non-null, to the union of those rectangles.
  // The colour write mask does not apply to Clear.
  void Clear(unsigned flags, uint32_t color, float z, const Rect* rects = nullptr, int rectCount = 0);

  // Draws `primitives` primitives from user-memory vertices, `stride` bytes
  // apart (at least VertexStride(format)). Returns false, drawing nothing,
  // when an argument is invalid (null data, short stride, negative count,
  // more than 2^24 vertices).
  bool Draw(Primitive type, VertexFormat format, const void* vertices, int stride, int primitives);

  // Indexed form: `vertexCount` vertices are readable at `vertices`; a
  // primitive that names an index at or beyond vertexCount is skipped.
  bool DrawIndexed(Primitive type, VertexFormat format, const void* vertices, int stride, int vertexCount,
                   const uint16_t* indices, int primitives);

  // Pixels that reached the blend stage since construction (for statistics);
  // recorded draws count once flushed.
  uint64_t PixelsDrawn() const { return mPixelsDrawn; }
  // Pixels of clears and fills the tiled path left out because a later draw
  // of the same frame overwrote them (see Tiles.h); such fills still count in
  // PixelsDrawn. The environment variable GAME_BENCH_BASELINE=1, read at
  // construction, keeps every one of them, for benchmarks comparing the two.
  uint64_t PixelsSkipped() const { return mPixelsSkipped; }

 private:
  struct Impl;
  struct Workspace;
  friend struct Impl;

  std::unique_ptr<Workspace> mWork;
  int mThreads = 1;

  ColorTarget mColor;
  DepthTarget mDepth;
  Texture mTexture;
  bool mHasTexture = false;
  RenderState mState;
  Matrix mWorld, mView, mProjection;
  uint64_t mPixelsDrawn = 0;
  uint64_t mPixelsSkipped = 0;
};

}  // namespace swr
