// Rasterizer front end: state resolution, Clear, vertex fetch and transform,
// homogeneous clipping and primitive assembly.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include "platform/swr/Raster.h"
#include "platform/swr/Tiles.h"

namespace swr {

using detail::ClipVertex;
using detail::DrawContext;
using detail::ScreenVertex;

namespace {

// Window coordinates stay within this distance of the viewport centre; the
// guard band lets triangles cross the viewport edges without clipping while
// keeping the fixed-point edge functions far from overflow.
constexpr float kGuardExtent = 8192.0f;
constexpr float kMinW = 1e-5f;
constexpr uint8_t kReject = 0x80;
constexpr int kPlaneCount = 7;
// Per-draw vertex limit: the transformed copies are kept in memory.
constexpr int kMaxVertices = 1 << 24;
// Transformed copies kept between draws; a larger draw frees its copies.
constexpr size_t kKeptSlots = size_t{1} << 16;
constexpr int kMaxThreads = 64;
// Bounds of the deferred draws of one frame (copied vertex bytes, indices,
// draws); the frame is flushed before a draw would pass one.
constexpr size_t kMaxDeferredBytes = size_t{8} << 20;
constexpr size_t kMaxDeferredIndices = size_t{1} << 20;
constexpr size_t kMaxDeferredDraws = size_t{1} << 14;
// Vertices per run a long list draw is cut into for the front end.
constexpr int kRunVertices = 384;

struct Slot {
  ClipVertex clip;
  ScreenVertex screen;
  uint8_t code;
};

struct Transform {
  Matrix m;
  float gx, gy;
  float vx, vy, halfW, halfH, minZ, depthScale;
};

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

float ReadFloat(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, sizeof f);
  return f;
}

uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void SetColor(float& r, float& g, float& b, float& a, uint32_t c) {
  a = static_cast<float>(c >> 24);
  r = static_cast<float>(c >> 16 & 255);
  g = static_cast<float>(c >> 8 & 255);
  b = static_cast<float>(c & 255);
}

float PlaneDistance(const ClipVertex& v, int plane, const Transform& t) {
  switch (plane) {
    case 0: return v.w - kMinW;
    case 1: return v.z;
    case 2: return v.w - v.z;
    case 3: return v.x + t.gx * v.w;
    case 4: return t.gx * v.w - v.x;
    case 5: return v.y + t.gy * v.w;
    default: return t.gy * v.w - v.y;
  }
}

uint8_t OutCode(const ClipVertex& v, const Transform& t) {
  uint8_t code = 0;
  for (int p = 0; p < kPlaneCount; ++p)
    if (!(PlaneDistance(v, p, t) >= 0.0f)) code |= static_cast<uint8_t>(1u << p);
  return code;
}

ScreenVertex Project(const ClipVertex& c, const Transform& t) {
  ScreenVertex s;
  float rhw = 1.0f / c.w;
  s.x = t.vx + (1.0f + c.x * rhw) * t.halfW;
  s.y = t.vy + (1.0f - c.y * rhw) * t.halfH;
  s.z = t.minZ + c.z * rhw * t.depthScale;
  s.rhw = rhw;
  s.r = c.r;
  s.g = c.g;
  s.b = c.b;
  s.a = c.a;
  s.u = c.u;
  s.v = c.v;
  return s;
}

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t) {
  auto l = [t](float x, float y) { return x + (y - x) * t; };
  return {l(a.x, b.x), l(a.y, b.y), l(a.z, b.z), l(a.w, b.w), l(a.r, b.r),
          l(a.g, b.g), l(a.b, b.b), l(a.a, b.a), l(a.u, b.u), l(a.v, b.v)};
}

// Cores this process may run on: its CPU affinity where the system has one
// (a container or `taskset` may allow fewer than the machine has), else every
// core. More drawing threads than cores only take turns with each other.
int UsableCores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int allowed = CPU_COUNT(&set);
    if (allowed > 0) return allowed;
  }
#endif
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, INT32_MAX));
}

int DefaultThreads() {
  if (const char* env = std::getenv("SWR_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(env, &end, 10);
    if (end != env && *end == '\0' && n >= 1 && n <= kMaxThreads) return static_cast<int>(n);
  }
  return std::min(UsableCores(), kMaxThreads);
}

// Where assembled primitives go: drawn at once, recorded into a batch a
// worker fills, or recorded into the frame by the calling thread.
class Emitter {
 public:
  explicit Emitter(DrawContext& ctx) : mCtx(ctx) {}
  Emitter(DrawContext& ctx, detail::Batch& batch, uint32_t context) : mCtx(ctx), mBatch(&batch), mIndex(context) {}
  Emitter(DrawContext& ctx, detail::Frame& frame, Rasterizer& owner) : mCtx(ctx), mFrame(&frame), mOwner(&owner) {}

  void Triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    if (Immediate()) return detail::DrawTriangle(mCtx, a, b, c);
    Batch().AddTriangle(mIndex, mCtx, a, b, c);
  }
  bool Quad(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const ScreenVertex& d) {
    if (Immediate()) return detail::DrawAlignedQuad(mCtx, a, b, c, d);
    if (!detail::IsAlignedQuad(mCtx, a, b, c, d)) return false;
    Batch().AddQuad(mIndex, mCtx, a, b, c, d);
    return true;
  }
  void Line(const ScreenVertex& a, const ScreenVertex& b) {
    if (Immediate()) return detail::DrawLine(mCtx, a, b);
    Batch().AddLine(mIndex, mCtx, a, b);
  }
  void Point(const ScreenVertex& v) {
    if (Immediate()) return detail::DrawPoint(mCtx, v);
    Batch().AddPoint(mIndex, mCtx, v);
  }
  const DrawContext& Context() const { return mCtx; }

 private:
  bool Immediate() const { return !mBatch && !mFrame; }

  // The batch to record into; from the calling thread, the frame's with room
  // for one more primitive, this draw's context in it.
  detail::Batch& Batch() {
    if (mBatch) return *mBatch;
    if (mFrame->Full()) {
      mOwner->Flush();
      mRegistered = false;
    }
    if (!mRegistered) {
      mIndex = mFrame->AddContext(mCtx);
      mRegistered = true;
    }
    return mFrame->Recording();
  }

  DrawContext& mCtx;
  detail::Batch* mBatch = nullptr;
  detail::Frame* mFrame = nullptr;
  Rasterizer* mOwner = nullptr;
  uint32_t mIndex = 0;
  bool mRegistered = false;
};

void DrawClippedTriangle(Emitter& emit, const Transform& t, const Slot& a, const Slot& b, const Slot& c) {
  uint8_t any = a.code | b.code | c.code;
  if ((a.code & b.code & c.code) || (any & kReject)) return;
  if (any == 0) return emit.Triangle(a.screen, b.screen, c.screen);

  // Sutherland-Hodgman against each plane a vertex lies outside of.
  ClipVertex bufA[3 + kPlaneCount], bufB[3 + kPlaneCount];
  ClipVertex* in = bufA;
  ClipVertex* out = bufB;
  int n = 3;
  in[0] = a.clip;
  in[1] = b.clip;
  in[2] = c.clip;
  for (int p = 0; p < kPlaneCount && n >= 3; ++p) {
    if (!(any & (1u << p))) continue;
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const ClipVertex& cur = in[i];
      const ClipVertex& next = in[(i + 1) % n];
      float dc = PlaneDistance(cur, p, t), dn = PlaneDistance(next, p, t);
      if (dc >= 0) out[m++] = cur;
      if ((dc >= 0) != (dn >= 0)) out[m++] = Lerp(cur, next, dc / (dc - dn));
    }
    std::swap(in, out);
    n = m;
  }
  if (n < 3) return;
  ScreenVertex s[3 + kPlaneCount];
  for (int i = 0; i < n; ++i) s[i] = Project(in[i], t);
  for (int i = 1; i + 1 < n; ++i) emit.Triangle(s[0], s[i], s[i + 1]);
}

void DrawClippedLine(Emitter& emit, const Transform& t, const Slot& a, const Slot& b) {
  uint8_t any = a.code | b.code;
  if ((a.code & b.code) || (any & kReject)) return;
  if (any == 0) return emit.Line(a.screen, b.screen);
  float t0 = 0, t1 = 1;
  for (int p = 0; p < kPlaneCount; ++p) {
    float da = PlaneDistance(a.clip, p, t), db = PlaneDistance(b.clip, p, t);
    if (da < 0 && db < 0) return;
    if (da < 0) t0 = std::max(t0, da / (da - db));
    else if (db < 0) t1 = std::min(t1, da / (da - db));
  }
  if (t0 >= t1) return;
  emit.Line(Project(Lerp(a.clip, b.clip, t0), t), Project(Lerp(a.clip, b.clip, t1), t));
}

bool SameVertex(const Slot& a, const Slot& b) { return std::memcmp(&a.screen, &b.screen, sizeof(ScreenVertex)) == 0; }

// One channel group of stage 0: where its value comes from, and what the
// factor argument does to the vertex colours so that the source can read it
// in the diffuse colour's place.
struct StageGroup {
  detail::Source source;
  detail::FactorUse factor;
};

StageGroup ResolveStage(StageOp op, StageArg a1, StageArg a2) {
  using detail::FactorUse;
  using detail::Source;
  auto arg = [](StageArg a) -> StageGroup {
    if (a == StageArg::Texture) return {Source::Texture, FactorUse::None};
    return {Source::Diffuse, a == StageArg::Factor ? FactorUse::Replace : FactorUse::None};
  };
  switch (op) {
    case StageOp::Disable: return {Source::Diffuse, FactorUse::None};
    case StageOp::SelectArg1: return arg(a1);
    case StageOp::SelectArg2: return arg(a2);
    case StageOp::Modulate: {
      const StageGroup x = arg(a1), y = arg(a2);
      if (x.source != y.source) return {Source::Modulate, x.source == Source::Texture ? y.factor : x.factor};
      if (x.source == Source::Texture) return {Source::TextureSquared, FactorUse::None};
      // Both in the diffuse slot: one of them squared, or diffuse x factor.
      if (x.factor == y.factor) return {Source::DiffuseSquared, x.factor};
      return {Source::Diffuse, FactorUse::Multiply};
    }
  }
  return {Source::Diffuse, FactorUse::None};
}

// Folds the factor into one vertex colour (channels 0..255 as floats).
void ApplyFactor(const DrawContext& c, float& r, float& g, float& b, float& a) {
  using detail::FactorUse;
  auto channel = [](uint32_t f, int shift) { return static_cast<float>(f >> shift & 255); };
  auto apply = [](FactorUse use, float& v, float f) {
    if (use == FactorUse::Replace) v = f;
    else if (use == FactorUse::Multiply) v = v * f / 255.0f;
  };
  apply(c.factorColor, r, channel(c.factor, 16));
  apply(c.factorColor, g, channel(c.factor, 8));
  apply(c.factorColor, b, channel(c.factor, 0));
  apply(c.factorAlpha, a, channel(c.factor, 24));
}

bool Reads(detail::Source s) { return s != detail::Source::Diffuse && s != detail::Source::DiffuseSquared; }

void Intersect(int& l, int& t, int& r, int& b, int l2, int t2, int r2, int b2) {
  l = std::max(l, l2);
  t = std::max(t, t2);
  r = std::min(r, r2);
  b = std::min(b, b2);
}

}  // namespace

// A draw whose front end runs on a worker: its context, transform and a copy
// of its vertices (packed at the format's own stride) and indices. A long
// list draw is cut into several, each assembling a run of its primitives.
// Kept small: the calling thread writes one per run, and the transform,
// which seldom changes from draw to draw, is shared.
struct DeferredDraw {
  uint32_t context;
  uint32_t transform;  // index into Workspace::transforms
  Primitive type;
  VertexFormat format;
  bool indexed;
  int vertexCount;
  size_t vertices;  // offset into Workspace::raw
  size_t indices;   // offset into Workspace::indices, when indexed
  int first, end;   // vertex (or index) numbers the run reads: [first, end)
};

// Memory a rasterizer reuses from draw to draw, and its threads.
struct Rasterizer::Workspace {
  std::vector<Slot> slots;
  detail::Scratch scratch;
  detail::Frame frame;
  std::unique_ptr<detail::WorkerPool> pool;
  // Deferred draws of the frame being recorded, numbered in order.
  std::vector<DeferredDraw> draws;
  std::vector<Transform> transforms;  // of the deferred draws, each one once in a row
  std::vector<uint8_t> raw;
  std::vector<uint16_t> indices;
  size_t mostSlots = 0;                       // slots the largest deferred draw fetches
  std::vector<std::vector<Slot>> threadSlots;  // per worker
  // The last draw's context without its texture, and what it was built from.
  struct Built {
    bool valid = false;
    bool drawable = false;
    RenderState state;
    ColorTarget color;
    DepthTarget depth;
    DrawContext context;
  } built;
  // The last draw's transform, and what it was made from.
  struct Made {
    bool valid = false;
    Matrix world, view, projection;
    Viewport viewport;
    Transform transform;
  } made;
};

struct Rasterizer::Impl {
  // Resolves the public state into the per-draw context; false when nothing
  // can be drawn. Consecutive draws mostly differ in their texture alone:
  // the rest of the context is reused while the state and the targets it is
  // built from stay the same.
  static bool Build(const Rasterizer& r, DrawContext& c) {
    Workspace::Built& b = r.mWork->built;
    if (!b.valid || !(b.state == r.mState) || !SameTarget(b.color, r.mColor) || !SameTarget(b.depth, r.mDepth)) {
      b.context = DrawContext{};
      b.drawable = BuildUntextured(r, b.context);
      b.state = r.mState;
      b.color = r.mColor;
      b.depth = r.mDepth;
      b.valid = true;
    }
    if (!b.drawable) return false;
    c = b.context;
    c.textured = r.mHasTexture && (Reads(c.colorSource) || Reads(c.alphaSource));
    if (c.textured) {
      c.tex = r.mTexture.pixels;
      c.texWidth = r.mTexture.width;
      c.texHeight = r.mTexture.height;
      c.texPitch = r.mTexture.pitch;
      c.texOpaque = r.mTexture.opaque;
    }
    return true;
  }

  static bool SameTarget(const ColorTarget& a, const ColorTarget& b) {
    return a.pixels == b.pixels && a.width == b.width && a.height == b.height && a.pitch == b.pitch;
  }
  static bool SameTarget(const DepthTarget& a, const DepthTarget& b) {
    return a.depth == b.depth && a.width == b.width && a.height == b.height && a.pitch == b.pitch;
  }

  // Build without the texture.
  static bool BuildUntextured(const Rasterizer& r, DrawContext& c) {
    const RenderState& s = r.mState;
    if (!r.mColor.pixels || r.mColor.width <= 0 || r.mColor.height <= 0) return false;
    c.color = r.mColor.pixels;
    c.colorPitch = r.mColor.pitch;
    c.clipLeft = 0;
    c.clipTop = 0;
    c.clipRight = r.mColor.width;
    c.clipBottom = r.mColor.height;
    const Viewport& vp = s.viewport;
    Intersect(c.clipLeft, c.clipTop, c.clipRight, c.clipBottom, vp.x, vp.y, vp.x + vp.width, vp.y + vp.height);
    if (s.scissorTest)
      Intersect(c.clipLeft, c.clipTop, c.clipRight, c.clipBottom, s.scissor.left, s.scissor.top, s.scissor.right,
                s.scissor.bottom);

    const bool hasDepth = r.mDepth.depth && r.mDepth.width > 0 && r.mDepth.height > 0;
    c.zTest = s.zEnable && hasDepth;
    c.zWrite = c.zTest && s.zWrite;
    c.zFunc = s.zFunc;
    if (c.zTest) {
      c.depth = r.mDepth.depth;
      c.depthPitch = r.mDepth.pitch;
      Intersect(c.clipLeft, c.clipTop, c.clipRight, c.clipBottom, 0, 0, r.mDepth.width, r.mDepth.height);
    }

    const StageGroup color = ResolveStage(s.stage.colorOp, s.stage.colorArg1, s.stage.colorArg2);
    const StageGroup alpha = s.stage.colorOp == StageOp::Disable
                                 ? StageGroup{detail::Source::Diffuse, detail::FactorUse::None}
                                 : ResolveStage(s.stage.alphaOp, s.stage.alphaArg1, s.stage.alphaArg2);
    c.colorSource = color.source;
    c.alphaSource = alpha.source;
    c.factorColor = color.factor;
    c.factorAlpha = alpha.factor;
    c.factor = s.textureFactor;
    c.minFilter = s.sampler.minFilter;
    c.magFilter = s.sampler.magFilter;
    c.addressU = s.sampler.addressU;
    c.addressV = s.sampler.addressV;

    c.alphaTest = s.alphaTest;
    c.alphaFunc = s.alphaFunc;
    c.alphaRef = s.alphaRef;
    c.cull = s.cull;

    c.writeMask = 0;
    if (s.colorWriteMask & WriteRed) c.writeMask |= 0x00ff0000u;
    if (s.colorWriteMask & WriteGreen) c.writeMask |= 0x0000ff00u;
    if (s.colorWriteMask & WriteBlue) c.writeMask |= 0x000000ffu;
    if (s.colorWriteMask & WriteAlpha) c.writeMask |= 0xff000000u;
    ResolveBlend(s, c);
    return !c.Empty() && (c.writeMask != 0 || c.zWrite);
  }

  static void ResolveBlend(const RenderState& s, DrawContext& c) {
    using detail::AlphaRule;
    using detail::BlendKind;
    c.srcBlend = s.srcBlend;
    c.dstBlend = s.dstBlend;
    c.blendOp = s.blendOp;
    c.srcBlendAlpha = s.separateAlpha ? s.srcBlendAlpha : s.srcBlend;
    c.dstBlendAlpha = s.separateAlpha ? s.dstBlendAlpha : s.dstBlend;
    c.blendOpAlpha = s.separateAlpha ? s.blendOpAlpha : s.blendOp;
    c.blendFactor = s.blendFactor;
    c.blend = BlendKind::General;
    if (!s.alphaBlend) {
      c.blend = BlendKind::Copy;
      return;
    }
    auto alpha = [&](Blend sb, Blend db, BlendOp op) {
      return c.srcBlendAlpha == sb && c.dstBlendAlpha == db && c.blendOpAlpha == op;
    };
    if (c.blendOp != BlendOp::Add) return;
    if (c.srcBlend == Blend::SrcAlpha && c.dstBlend == Blend::InvSrcAlpha) {
      if (alpha(Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add)) {
        c.blend = BlendKind::Alpha;
        c.alphaRule = AlphaRule::Same;
      } else if (alpha(Blend::Zero, Blend::One, BlendOp::Add)) {
        c.blend = BlendKind::Alpha;
        c.alphaRule = AlphaRule::Keep;
      } else if (alpha(Blend::One, Blend::One, BlendOp::Add)) {
        c.blend = BlendKind::Alpha;
        c.alphaRule = AlphaRule::Sum;
      }
    } else if (c.srcBlend == Blend::SrcAlpha && c.dstBlend == Blend::One) {
      if (alpha(Blend::SrcAlpha, Blend::One, BlendOp::Add)) c.blend = BlendKind::Additive;
    } else if (c.srcBlend == Blend::One && c.dstBlend == Blend::Zero) {
      if (alpha(Blend::One, Blend::Zero, BlendOp::Add)) c.blend = BlendKind::Copy;
    }
  }

  // The transform of the draw, made again only when a matrix or the
  // viewport changed (compared bit for bit).
  static const Transform& MakeTransform(const Rasterizer& r) {
    Workspace::Made& made = r.mWork->made;
    const Viewport& vp = r.mState.viewport;
    if (!made.valid || std::memcmp(&made.world, &r.mWorld, sizeof(Matrix)) != 0 ||
        std::memcmp(&made.view, &r.mView, sizeof(Matrix)) != 0 ||
        std::memcmp(&made.projection, &r.mProjection, sizeof(Matrix)) != 0 ||
        std::memcmp(&made.viewport, &vp, sizeof(Viewport)) != 0) {
      made.transform = ComputeTransform(r);
      made.world = r.mWorld;
      made.view = r.mView;
      made.projection = r.mProjection;
      made.viewport = vp;
      made.valid = true;
    }
    return made.transform;
  }

  static Transform ComputeTransform(const Rasterizer& r) {
    Transform t;
    t.m = Multiply(Multiply(r.mWorld, r.mView), r.mProjection);
    const Viewport& vp = r.mState.viewport;
    t.vx = static_cast<float>(vp.x);
    t.vy = static_cast<float>(vp.y);
    t.halfW = static_cast<float>(vp.width) * 0.5f;
    t.halfH = static_cast<float>(vp.height) * 0.5f;
    t.minZ = vp.minZ;
    t.depthScale = vp.maxZ - vp.minZ;
    t.gx = std::max(1.0f, kGuardExtent / std::max(1.0f, t.halfW));
    t.gy = std::max(1.0f, kGuardExtent / std::max(1.0f, t.halfH));
    return t;
  }

  static bool Run(Rasterizer& r, Primitive type, VertexFormat format, const void* vertices, int stride,
                  int vertexCount, const uint16_t* indices, int primitives) {
    if (!vertices || primitives < 0 || vertexCount < 0 || stride < VertexStride(format)) return false;
    if (vertexCount > kMaxVertices || VerticesForPrimitives(type, primitives) > kMaxVertices) return false;
    if (static_cast<int>(type) > static_cast<int>(Primitive::TriangleFan)) return false;
    if (primitives == 0 || vertexCount == 0) return true;
    DrawContext ctx;
    if (!Build(r, ctx)) return true;
    const Transform& t = MakeTransform(r);
    const auto* base = static_cast<const uint8_t*>(vertices);
    const int count = VerticesForPrimitives(type, primitives);
    if (r.mThreads > 1) AnnounceRound(r, ctx.clipBottom);
    if (r.mThreads > 1 && Defer(r, ctx, t, type, format, base, stride, vertexCount, indices, count)) return true;

    ctx.scratch = &r.mWork->scratch;
    std::vector<Slot>& slots = r.mWork->slots;
    if (r.mThreads > 1) {
      Emitter out(ctx, r.mWork->frame, r);
      Assemble(out, t, type, format, base, stride, vertexCount, indices, 0, count, slots);
    } else {
      Emitter out(ctx);
      Assemble(out, t, type, format, base, stride, vertexCount, indices, 0, count, slots);
    }
    r.mPixelsDrawn += ctx.pixels;
    if (slots.capacity() > kKeptSlots) std::vector<Slot>().swap(slots);
    return true;
  }

  // Vertex (or index) numbers per primitive of a list a draw may be cut in,
  // else 0.
  static int ListStep(Primitive type, bool indexed) {
    if (indexed) return 0;
    switch (type) {
      case Primitive::PointList: return 1;
      case Primitive::LineList: return 2;
      case Primitive::TriangleList: return 3;
      default: return 0;
    }
  }

  // Whether the triangle list's quad pairing cannot join the triangle that
  // ends at vertex `at` with the one that starts there: the pairing needs
  // both to start with the same window vertex, and these differ in colour or
  // texture coordinates (which the front end passes through bit for bit), or
  // for window-space vertices in any field. A list cut there assembles each
  // part exactly as the whole.
  static bool CutsPairing(VertexFormat format, const uint8_t* raw, int at) {
    const int stride = VertexStride(format);
    const uint8_t* a = raw + static_cast<size_t>(at - 3) * stride;
    const uint8_t* b = raw + static_cast<size_t>(at) * stride;
    switch (format) {
      case VertexFormat::PosRhwColorTex: return std::memcmp(a, b, 28) != 0;
      case VertexFormat::PosColorTex: return std::memcmp(a + 12, b + 12, 12) != 0;
      case VertexFormat::PosNormalTex: return std::memcmp(a + 24, b + 24, 8) != 0;
    }
    return false;
  }

  // Before work that may reach down to row `bottom` is recorded. A frame with
  // work in more bands than the pool has workers is drawn by a round that
  // wakes them all: they are woken now, while the rest is recorded. Work for
  // a few bands (a small target) leaves them asleep until its round, which
  // wakes only as many as it has tasks.
  static void AnnounceRound(Rasterizer& r, int bottom) {
    Workspace& w = *r.mWork;
    if (w.pool && bottom > w.pool->Threads() * detail::Frame::kBandRows) w.pool->Expect();
  }

  // Records a draw for the workers' front end: copies its vertices and
  // indices and cuts a long list into runs. False, recording nothing, for a
  // draw too large to copy or to cut: the calling thread assembles it.
  static bool Defer(Rasterizer& r, const DrawContext& ctx, const Transform& t, Primitive type, VertexFormat format,
                    const uint8_t* base, int stride, int vertexCount, const uint16_t* indices, int count) {
    Workspace& w = *r.mWork;
    const int step = ListStep(type, indices != nullptr);
    const size_t natural = static_cast<size_t>(VertexStride(format));
    const size_t bytes = static_cast<size_t>(vertexCount) * natural;
    if (bytes > kMaxDeferredBytes || static_cast<size_t>(count) > kMaxDeferredIndices) return false;
    if (step == 0 && static_cast<size_t>(vertexCount) > kKeptSlots) return false;
    if (w.raw.size() + bytes > kMaxDeferredBytes || w.indices.size() + (indices ? count : 0) > kMaxDeferredIndices ||
        w.draws.size() >= kMaxDeferredDraws || w.frame.Full())
      r.Flush();

    const size_t offset = w.raw.size();
    if (static_cast<size_t>(stride) == natural) {
      w.raw.insert(w.raw.end(), base, base + bytes);
    } else {
      for (int i = 0; i < vertexCount; ++i) {
        const uint8_t* v = base + static_cast<size_t>(i) * stride;
        w.raw.insert(w.raw.end(), v, v + natural);
      }
    }
    const size_t indexOffset = w.indices.size();
    if (indices) w.indices.insert(w.indices.end(), indices, indices + count);
    const uint32_t context = w.frame.AddContext(ctx);

    if (w.transforms.empty() || std::memcmp(&w.transforms.back(), &t, sizeof t) != 0) w.transforms.push_back(t);
    const auto transform = static_cast<uint32_t>(w.transforms.size() - 1);
    DeferredDraw d{context, transform, type, format, indices != nullptr, vertexCount, offset, indexOffset, 0, count};
    if (step == 0) {
      w.mostSlots = std::max(w.mostSlots, static_cast<size_t>(vertexCount));
      w.frame.AddDeferred(static_cast<uint32_t>(w.draws.size()), static_cast<uint32_t>(vertexCount));
      w.draws.push_back(d);
      return true;
    }
    // Runs of about kRunVertices, each ending where a whole primitive does
    // (and, in a triangle list, where the quad pairing cannot cross).
    const int run = std::max(step, kRunVertices / step * step);
    for (int first = 0; first < count;) {
      int end = std::min(count, first + run);
      if (type == Primitive::TriangleList)
        while (end < count && !CutsPairing(format, w.raw.data() + offset, end)) end += 3;
      d.first = first;
      d.end = end;
      w.mostSlots = std::max(w.mostSlots, static_cast<size_t>(end - first));
      w.frame.AddDeferred(static_cast<uint32_t>(w.draws.size()), static_cast<uint32_t>(end - first));
      w.draws.push_back(d);
      first = end;
    }
    return true;
  }

  // The front end of a batch of deferred draws, on worker `thread`.
  static void FrontEnd(Rasterizer& r, detail::Batch& batch, int thread) {
    Workspace& w = *r.mWork;
    std::vector<Slot>& slots = w.threadSlots[static_cast<size_t>(thread)];
    for (uint32_t j = batch.FirstJob(); j < batch.EndJob(); ++j) {
      const DeferredDraw& d = w.draws[j];
      DrawContext ctx = w.frame.Context(d.context);
      Emitter out(ctx, batch, d.context);
      Assemble(out, w.transforms[d.transform], d.type, d.format, w.raw.data() + d.vertices, VertexStride(d.format),
               d.vertexCount, d.indexed ? w.indices.data() + d.indices : nullptr, d.first, d.end, slots);
    }
  }

  // Transforms, clips and assembles the primitives of vertex (or index)
  // numbers [first, count) of a draw; `first` starts a primitive. A list
  // draw fetches only the vertices it reads, others all of them.
  static void Assemble(Emitter& out, const Transform& t, Primitive type, VertexFormat format, const uint8_t* base,
                       int stride, int vertexCount, const uint16_t* indices, int first, int count,
                       std::vector<Slot>& slots) {
    const int from = indices ? 0 : first;
    const int to = indices ? vertexCount : count;
    // Grown only: every slot a draw reads is written by Fetch first.
    if (slots.size() < static_cast<size_t>(to - from)) slots.resize(static_cast<size_t>(to - from));
    for (int i = from; i < to; ++i) Fetch(format, base + static_cast<size_t>(i) * stride, t, slots[i - from]);
    if (const DrawContext& ctx = out.Context(); ctx.UsesFactor()) {
      for (int i = from; i < to; ++i) {
        Slot& s = slots[i - from];
        ApplyFactor(ctx, s.clip.r, s.clip.g, s.clip.b, s.clip.a);
        ApplyFactor(ctx, s.screen.r, s.screen.g, s.screen.b, s.screen.a);
      }
    }

    auto at = [&](int i) -> const Slot* {
      int k = indices ? indices[i] : i;
      return k < vertexCount ? &slots[k - from] : nullptr;
    };
    switch (type) {
      case Primitive::PointList:
        for (int i = first; i < count; ++i)
          if (const Slot* s = at(i); s && s->code == 0) out.Point(s->screen);
        break;
      case Primitive::LineList:
      case Primitive::LineStrip: {
        const int step = type == Primitive::LineList ? 2 : 1;
        for (int i = first; i + 1 < count; i += step) {
          const Slot *a = at(i), *b = at(i + 1);
          if (a && b) DrawClippedLine(out, t, *a, *b);
        }
        break;
      }
      case Primitive::TriangleList:
        for (int i = first; i + 2 < count; i += 3) {
          const Slot *a = at(i), *b = at(i + 1), *c = at(i + 2);
          if (!a || !b || !c) continue;
          // Quads arrive as (a, b, c, a, c, d); unrotated ones take the
          // rectangle path when every corner is inside the guard band.
          if (i + 5 < count) {
            const Slot *a2 = at(i + 3), *c2 = at(i + 4), *d = at(i + 5);
            if (a2 && c2 && d && (a->code | b->code | c->code | d->code) == 0 && SameVertex(*a, *a2) &&
                SameVertex(*c, *c2) && out.Quad(a->screen, b->screen, c->screen, d->screen)) {
              i += 3;
              continue;
            }
          }
          DrawClippedTriangle(out, t, *a, *b, *c);
        }
        break;
      case Primitive::TriangleStrip:
        for (int i = first; i + 2 < count; ++i) {
          const Slot *a = at(i), *b = at(i + 1), *c = at(i + 2);
          if (!a || !b || !c) continue;
          // Odd triangles swap their first two vertices to keep the winding.
          if (i & 1) std::swap(a, b);
          DrawClippedTriangle(out, t, *a, *b, *c);
        }
        break;
      case Primitive::TriangleFan:
        for (int i = first + 1; i + 1 < count; ++i) {
          const Slot *a = at(0), *b = at(i), *c = at(i + 1);
          if (a && b && c) DrawClippedTriangle(out, t, *a, *b, *c);
        }
        break;
    }
  }

  static void Fetch(VertexFormat format, const uint8_t* p, const Transform& t, Slot& s) {
    if (format == VertexFormat::PosRhwColorTex) {
      ScreenVertex& v = s.screen;
      v.x = ReadFloat(p);
      v.y = ReadFloat(p + 4);
      v.z = ReadFloat(p + 8);
      v.rhw = ReadFloat(p + 12);
      SetColor(v.r, v.g, v.b, v.a, ReadU32(p + 16));
      v.u = ReadFloat(p + 20);
      v.v = ReadFloat(p + 24);
      // Window coordinates are not clipped; refuse what the fixed-point
      // rasterizer cannot hold.
      const float limit = 2.0f * kGuardExtent;
      bool ok = std::isfinite(v.x) && std::isfinite(v.y) && std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && v.rhw > 0.0f && std::isfinite(v.rhw) &&
                std::isfinite(v.z);
      s.code = ok ? 0 : kReject;
      s.clip = ClipVertex{};
      return;
    }
    float x = ReadFloat(p), y = ReadFloat(p + 4), z = ReadFloat(p + 8);
    ClipVertex& c = s.clip;
    const auto& m = t.m.m;
    c.x = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
    c.y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
    c.z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
    c.w = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
    if (format == VertexFormat::PosNormalTex) {
      c.r = c.g = c.b = c.a = 255.0f;
      c.u = ReadFloat(p + 24);
      c.v = ReadFloat(p + 28);
    } else {
      SetColor(c.r, c.g, c.b, c.a, ReadU32(p + 12));
      c.u = ReadFloat(p + 16);
      c.v = ReadFloat(p + 20);
    }
    const bool finite = std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) && std::isfinite(c.w);
    s.code = finite ? OutCode(c, t) : kReject;
    s.screen = s.code == 0 ? Project(c, t) : ScreenVertex{};
  }

  static void Clear(Rasterizer& r, unsigned flags, uint32_t color, float z, const Rect* rects, int rectCount) {
    const RenderState& s = r.mState;
    const Viewport& vp = s.viewport;
    int l = vp.x, t = vp.y, rt = vp.x + vp.width, b = vp.y + vp.height;
    if (s.scissorTest) Intersect(l, t, rt, b, s.scissor.left, s.scissor.top, s.scissor.right, s.scissor.bottom);
    auto fill = [&](int l2, int t2, int r2, int b2) {
      if (r.mThreads > 1) {
        AnnounceRound(r, b2);
        if (r.mWork->frame.Full()) r.Flush();
        r.mWork->frame.Recording().AddClear(r.mColor, r.mDepth, flags, color, z, l2, t2, r2, b2);
      } else {
        detail::ClearRect(r.mColor, r.mDepth, flags, color, z, l2, t2, r2, b2);
      }
    };
    if (!rects) return fill(l, t, rt, b);
    for (int i = 0; i < rectCount; ++i) {
      int l2 = l, t2 = t, r2 = rt, b2 = b;
      Intersect(l2, t2, r2, b2, rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
      fill(l2, t2, r2, b2);
    }
  }
};

namespace detail {

void ClearRect(const ColorTarget& color, const DepthTarget& depth, unsigned flags, uint32_t value, float z,
               int left, int top, int right, int bottom) {
  if ((flags & ClearColor) && color.pixels) {
    const int x0 = std::max(left, 0), y0 = std::max(top, 0);
    const int x1 = std::min(right, color.width), y1 = std::min(bottom, color.height);
    for (int y = y0; y < y1 && x0 < x1; ++y)
      std::fill_n(color.pixels + static_cast<size_t>(y) * color.pitch + x0, x1 - x0, value);
  }
  if ((flags & ClearDepth) && depth.depth) {
    const int x0 = std::max(left, 0), y0 = std::max(top, 0);
    const int x1 = std::min(right, depth.width), y1 = std::min(bottom, depth.height);
    for (int y = y0; y < y1 && x0 < x1; ++y)
      std::fill_n(depth.depth + static_cast<size_t>(y) * depth.pitch + x0, x1 - x0, z);
  }
}

}  // namespace detail

int VertexStride(VertexFormat format) {
  switch (format) {
    case VertexFormat::PosNormalTex: return 32;
    case VertexFormat::PosColorTex: return 24;
    case VertexFormat::PosRhwColorTex: return 28;
  }
  return 0;
}

int VerticesForPrimitives(Primitive type, int primitives) {
  if (primitives <= 0) return 0;
  const int64_t n = primitives;
  int64_t v = 0;
  switch (type) {
    case Primitive::PointList: v = n; break;
    case Primitive::LineList: v = 2 * n; break;
    case Primitive::LineStrip: v = n + 1; break;
    case Primitive::TriangleList: v = 3 * n; break;
    case Primitive::TriangleStrip:
    case Primitive::TriangleFan: v = n + 2; break;
  }
  return v > INT32_MAX ? INT32_MAX : static_cast<int>(v);
}

Rasterizer::Rasterizer() : mWork(std::make_unique<Workspace>()) {
  SetThreadCount(0);
  const char* baseline = std::getenv("GAME_BENCH_BASELINE");
  mWork->frame.SetSkipHidden(!(baseline && std::strcmp(baseline, "1") == 0));
}

Rasterizer::~Rasterizer() { Flush(); }

void Rasterizer::SetThreadCount(int threads) {
  Flush();
  mThreads = threads > 0 ? std::min(threads, kMaxThreads) : DefaultThreads();
  if (mWork->pool && mWork->pool->Threads() != mThreads) mWork->pool.reset();
}

void Rasterizer::Flush() {
  if (mWork->frame.Empty()) return;
  Workspace& w = *mWork;
  if (!w.pool) w.pool = std::make_unique<detail::WorkerPool>(mThreads);
  // Every worker may run the largest front end: sized now, a repeated frame
  // allocates nothing wherever its batches land.
  w.threadSlots.resize(static_cast<size_t>(w.pool->Threads()));
  for (std::vector<Slot>& slots : w.threadSlots)
    if (slots.size() < w.mostSlots) slots.resize(w.mostSlots);
  mPixelsDrawn += w.frame.Run(
      *w.pool, [this](detail::Batch& batch, int thread) { Impl::FrontEnd(*this, batch, thread); }, mPixelsSkipped);
  w.draws.clear();
  w.transforms.clear();
  w.raw.clear();
  w.indices.clear();
  w.mostSlots = 0;
}

void Rasterizer::SetColorTarget(const ColorTarget& target) {
  Flush();
  mColor = target.pixels && target.width > 0 && target.height > 0 && target.pitch >= target.width ? target
                                                                                                   : ColorTarget{};
}

void Rasterizer::SetDepthTarget(const DepthTarget& target) {
  Flush();
  mDepth = target.depth && target.width > 0 && target.height > 0 && target.pitch >= target.width ? target
                                                                                                 : DepthTarget{};
}

void Rasterizer::SetTexture(const Texture* texture) {
  mHasTexture = texture && texture->pixels && texture->width > 0 && texture->height > 0 &&
                texture->pitch >= texture->width;
  mTexture = mHasTexture ? *texture : Texture{};
}

void Rasterizer::SetTransform(TransformKind kind, const Matrix& m) {
  switch (kind) {
    case TransformKind::World: mWorld = m; break;
    case TransformKind::View: mView = m; break;
    case TransformKind::Projection: mProjection = m; break;
  }
}

const Matrix& Rasterizer::GetTransform(TransformKind kind) const {
  switch (kind) {
    case TransformKind::World: return mWorld;
    case TransformKind::View: return mView;
    case TransformKind::Projection: break;
  }
  return mProjection;
}

void Rasterizer::Clear(unsigned flags, uint32_t color, float z, const Rect* rects, int rectCount) {
  Impl::Clear(*this, flags, color, z, rects, rectCount);
}

bool Rasterizer::Draw(Primitive type, VertexFormat format, const void* vertices, int stride, int primitives) {
  return Impl::Run(*this, type, format, vertices, stride, VerticesForPrimitives(type, primitives), nullptr,
                   primitives);
}

bool Rasterizer::DrawIndexed(Primitive type, VertexFormat format, const void* vertices, int stride,
                             int vertexCount, const uint16_t* indices, int primitives) {
  if (!indices && primitives > 0) return false;
  return Impl::Run(*this, type, format, vertices, stride, vertexCount, indices, primitives);
}

}  // namespace swr
