// General triangle rasterizer: fixed-point edge functions with 8 sub-pixel
// bits, pixel centres at integer coordinates, the top-left fill rule, and
// attributes interpolated from planes (perspective-correct through 1/w).
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/swr/BlendAvx2.h"
#include "platform/swr/Raster.h"
#include "platform/swr/SampleAvx2.h"
#include "platform/swr/SampleSse2.h"

namespace swr::detail {
namespace {

constexpr int kSubBits = 8;
constexpr int64_t kSub = 1 << kSubBits;
constexpr int kChunk = 128;

// Rounds the quotient towards minus infinity for a positive divisor, where C++ division would
// truncate towards zero. For example, FloorDiv(-3, 256) is -((3 + 255) / 256) = -1, while -3 / 256
// is 0.
int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Ceiling division comes from floor division of the negated numerator. For example, CeilDiv(300,
// 256) = -FloorDiv(-300, 256) = -(-2) = 2.
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// An attribute as a linear function of the pixel offset from the snapped first vertex. It is
// evaluated in double and narrowed to float once, at the start of each chunk.
struct Plane {
  double a0 = 0, dx = 0, dy = 0;
  float At(double ox, double oy) const { return static_cast<float>(a0 + dx * ox + dy * oy); }
};

// Per-triangle values that every span of the triangle reads. When the colour is constant, the r,
// g, b and a planes stay zero and constColor is used instead.
struct Setup {
  double x0, y0;  // snapped position of the first vertex, pixels
  Plane z, q, tu, tv, r, g, b, a;
  uint32_t constColor;
  bool linear;
};

// A, B and C are in sub-pixel units times kSub. A pixel centre gives an exact integer, so a point
// lying exactly on an edge yields 0, which the top-left rule then keeps or rejects.
struct Edge {
  int64_t A, B, C;  // A*px + B*py + C >= 0 inside, px/py whole pixels
};

// The alpha test over a run: live[i] says whether pixel i passes, and a
// failing pixel's colour becomes 0. Answers whether any failed.
bool KillFailingAlpha(const DrawContext& c, uint32_t* src, uint8_t* live, int n) {
  bool anyDead = false;
  for (int i = 0; i < n; ++i) {
    live[i] = Passes(c.alphaFunc, static_cast<int>(src[i] >> 24), c.alphaRef) ? 1 : 0;
    if (!live[i]) {
      src[i] = 0;
      anyDead = true;
    }
  }
  return anyDead;
}

// Each chunk evaluates its planes at its own first pixel and then steps by dx * i in float. A
// pixel's value therefore depends on where its span and chunk begin, not only on its own position.
template <bool Persp, bool Tex, bool ConstColor>
void ShadeSpan(DrawContext& c, const Setup& s, int py, int xl, int xr) {
  uint32_t src[kChunk];
  uint8_t live[kChunk];
  // Without perspective the texel positions step evenly along the span (the
  // scalar loop's "* w" multiplies by exactly 1): the span samplers fetch
  // them ahead, with the same arithmetic and so the same texels.
  [[maybe_unused]] uint32_t texels[kChunk];
  constexpr bool kEven = Tex && !Persp;
  // The AVX2 gather path is taken only when the positions step evenly, the CPU has AVX2 and
  // GatherFits(c) holds. Otherwise, only linear filtering has a span sampler (SSE2), and point
  // sampling stays scalar.
  const bool wide = kEven && HasAvx2() && GatherFits(c);
  uint32_t* row = c.color + static_cast<size_t>(py) * c.colorPitch;
  // A null zrow means the depth buffer is neither read nor written for this span.
  float* zrow = c.zTest ? c.depth + static_cast<size_t>(py) * c.depthPitch : nullptr;
  const double oy = py - s.y0;
  for (int x = xl; x <= xr; x += kChunk) {
    const int n = std::min(kChunk, xr - x + 1);
    const double ox = x - s.x0;
    const float z0 = s.z.At(ox, oy), zdx = static_cast<float>(s.z.dx);
    const float q0 = s.q.At(ox, oy), qdx = static_cast<float>(s.q.dx);
    const float u0 = s.tu.At(ox, oy), udx = static_cast<float>(s.tu.dx);
    const float v0 = s.tv.At(ox, oy), vdx = static_cast<float>(s.tv.dx);
    // The number of leading pixels of the chunk whose texels a span sampler has already fetched.
    // The pixel loop samples the rest itself, and it samples all of them when ahead stays 0.
    int ahead = 0;
    if constexpr (kEven) {
      if (wide)
        ahead = s.linear ? SampleLinearAvx2(c, u0, udx, v0, vdx, texels, n)
                         : SamplePointAvx2(c, u0, udx, v0, vdx, texels, n);
      else if (s.linear)
        ahead = SampleLinearSse2(c, u0, udx, v0, vdx, texels, n);
    }
    const float r0 = s.r.At(ox, oy), rdx = static_cast<float>(s.r.dx);
    const float g0 = s.g.At(ox, oy), gdx = static_cast<float>(s.g.dx);
    const float b0 = s.b.At(ox, oy), bdx = static_cast<float>(s.b.dx);
    const float a0 = s.a.At(ox, oy), adx = static_cast<float>(s.a.dx);
    bool anyDead = false;
    if constexpr (kEven && !ConstColor) {
      // Every texel fetched and no depth: the colours and the stage a run at
      // a time, with the loop's arithmetic.
      if (wide && !zrow) {
        const float start[4] = {a0, r0, g0, b0}, step[4] = {adx, rdx, gdx, bdx};
        DiffuseSpanAvx2(start, step, src, n);
        int i = 0;
        // When both colour and alpha modulate, ModulatePairsAvx2 does a prefix and returns how
        // many pixels it handled. MulColor then finishes the remainder.
        if (c.colorSource == Source::Modulate && c.alphaSource == Source::Modulate)
          for (i = ModulatePairsAvx2(src, texels, src, n); i < n; ++i) src[i] = MulColor(texels[i], src[i]);
        for (; i < n; ++i) src[i] = StageOutput(c, src[i], texels[i]);
        if (c.alphaTest) anyDead = KillFailingAlpha(c, src, live, n);
        // A live mask is passed only if some pixel failed and ZeroIsNoOp() is false. Otherwise the
        // zeroed pixels go to BlendSpan unmasked.
        BlendSpan(c, row + x, src, anyDead && !c.ZeroIsNoOp() ? live : nullptr, n);
        continue;
      }
    }
    for (int i = 0; i < n; ++i) {
      const float fi = static_cast<float>(i);
      float z = 0;
      // Depth is tested before any texel or colour work, so a hidden pixel costs no sampling.
      if (zrow) {
        z = z0 + zdx * fi;
        if (!Passes(c.zFunc, z, zrow[x + i])) {
          src[i] = 0;
          live[i] = 0;
          anyDead = true;
          continue;
        }
      }
      // The colour and texture planes hold attributes multiplied by rhw, so dividing by the
      // interpolated rhw (q) recovers them in perspective. In the affine case w is exactly 1.
      const float w = Persp ? 1.0f / (q0 + qdx * fi) : 1.0f;
      uint32_t texel = 0xffffffffu;
      if constexpr (Tex) {
        if (i < ahead) {
          texel = texels[i];
        } else {
          float tu = (u0 + udx * fi) * w, tv = (v0 + vdx * fi) * w;
          texel = s.linear ? SampleLinear(c, tu, tv) : SamplePoint(c, tu, tv);
        }
      }
      uint32_t diffuse = s.constColor;
      if constexpr (!ConstColor)
        diffuse = Pack(ToChannel((a0 + adx * fi) * w), ToChannel((r0 + rdx * fi) * w),
                       ToChannel((g0 + gdx * fi) * w), ToChannel((b0 + bdx * fi) * w));
      const uint32_t color = StageOutput(c, diffuse, texel);
      if (c.alphaTest && !Passes(c.alphaFunc, static_cast<int>(color >> 24), c.alphaRef)) {
        src[i] = 0;
        live[i] = 0;
        anyDead = true;
        continue;
      }
      // Depth is written only after the alpha test has passed, so a pixel that the alpha test
      // kills leaves the depth buffer as it was.
      if (zrow && c.zWrite) zrow[x + i] = z;
      src[i] = color;
      live[i] = 1;
    }
    BlendSpan(c, row + x, src, anyDead && !c.ZeroIsNoOp() ? live : nullptr, n);
  }
}

// Affine, one colour, no depth: the rotated and skewed sprites of 2D
// frames. Samples the same positions as ShadeSpan, but shades a run at a
// time.
template <bool Tex, bool Linear>
void ShadeSpanFlat(DrawContext& c, const Setup& s, int py, int xl, int xr) {
  uint32_t src[kChunk];
  uint8_t live[kChunk];
  uint32_t* row = c.color + static_cast<size_t>(py) * c.colorPitch;
  const double oy = py - s.y0;
  // passThrough skips the stage for every texel, and modulate replaces StageOutput with
  // ModulateSpan over the whole chunk. The untextured colour, flat, is computed once per triangle.
  const bool passThrough = !Tex || StagePassesTexel(c, s.constColor);
  const bool modulate = !passThrough && c.colorSource == Source::Modulate && c.alphaSource == Source::Modulate;
  const bool alphaTest = AlphaTestNeeded(c);
  const uint32_t flat = StageOutput(c, s.constColor, 0xffffffffu);
  const bool wide = Tex && HasAvx2() && GatherFits(c);
  for (int x = xl; x <= xr; x += kChunk) {
    const int n = std::min(kChunk, xr - x + 1);
    const double ox = x - s.x0;
    if constexpr (Tex) {
      const float u0 = s.tu.At(ox, oy), udx = static_cast<float>(s.tu.dx);
      const float v0 = s.tv.At(ox, oy), vdx = static_cast<float>(s.tv.dx);
      int i = 0;
      if (wide)
        i = Linear ? SampleLinearAvx2(c, u0, udx, v0, vdx, src, n) : SamplePointAvx2(c, u0, udx, v0, vdx, src, n);
      else if (Linear)
        i = SampleLinearSse2(c, u0, udx, v0, vdx, src, n);
      for (; i < n; ++i) {
        const float fi = static_cast<float>(i);
        const float tu = u0 + udx * fi, tv = v0 + vdx * fi;
        src[i] = Linear ? SampleLinear(c, tu, tv) : SamplePoint(c, tu, tv);
      }
      if (modulate) ModulateSpan(src, src, s.constColor, n);
      else if (!passThrough)
        for (int i = 0; i < n; ++i) src[i] = StageOutput(c, s.constColor, src[i]);
    } else {
      std::fill_n(src, n, flat);
    }
    const uint8_t* mask = nullptr;
    // The failing pixels are zeroed in any case. A mask is built only when one failed and zero is
    // not already a no-op for BlendSpan.
    if (alphaTest && KillFailingAlpha(c, src, live, n) && !c.ZeroIsNoOp()) mask = live;
    BlendSpan(c, row + x, src, mask, n);
  }
}

using SpanFn = void (*)(DrawContext&, const Setup&, int, int, int);

SpanFn PickSpan(bool persp, bool tex, bool constColor) {
  static constexpr SpanFn table[8] = {
      ShadeSpan<false, false, false>, ShadeSpan<false, false, true>, ShadeSpan<false, true, false>,
      ShadeSpan<false, true, true>,   ShadeSpan<true, false, false>, ShadeSpan<true, false, true>,
      ShadeSpan<true, true, false>,   ShadeSpan<true, true, true>,
  };
  // The index is persp * 4 + tex * 2 + constColor. For example, a perspective, textured triangle
  // with varying colour gives 4 + 2 + 0 = 6, which is ShadeSpan<true, true, false>.
  return table[(persp ? 4 : 0) + (tex ? 2 : 0) + (constColor ? 1 : 0)];
}

}  // namespace

void DrawTriangle(DrawContext& c, const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2) {
  if (!Drawable(v0) || !Drawable(v1) || !Drawable(v2)) return;
  const ScreenVertex* v[3] = {&v0, &v1, &v2};
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    // Snaps each vertex to 1/256 pixel. For example, x = 10.3 becomes llrint(2636.8) = 2637.
    X[i] = std::llrint(static_cast<double>(v[i]->x) * kSub);
    Y[i] = std::llrint(static_cast<double>(v[i]->y) * kSub);
  }
  // Twice the signed area, in sub-pixel squared units and exact in int64. Zero means the snapped
  // vertices are collinear, and nothing is drawn.
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return;
  // Positive area is clockwise on screen (y grows downwards).
  if ((c.cull == Cull::Cw && area > 0) || (c.cull == Cull::Ccw && area < 0)) return;
  // Counter-clockwise triangles are reordered to positive area, so the same inside test (every
  // edge >= 0) serves both windings.
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area = -area;
  }

  int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  // Pixel centres sit at integer coordinates, so the first column is the ceiling of the leftmost
  // vertex: 2637 / 256 = 10.3 gives column 11. clipRight and clipBottom are exclusive, hence the -
  // 1.
  const int x0 = static_cast<int>(std::max<int64_t>(c.clipLeft, CeilDiv(minX, kSub)));
  const int x1 = static_cast<int>(std::min<int64_t>(c.clipRight - 1, FloorDiv(maxX, kSub)));
  const int y0 = static_cast<int>(std::max<int64_t>(c.clipTop, CeilDiv(minY, kSub)));
  const int y1 = static_cast<int>(std::min<int64_t>(c.clipBottom - 1, FloorDiv(maxY, kSub)));
  if (x0 > x1 || y0 > y1) return;

  Edge edges[3];
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
    // Top-left rule: an edge going up (dy < 0), or a horizontal edge going right, keeps centres
    // that lie exactly on it. Every other edge subtracts 1, so an exact 0 falls outside. A pixel
    // shared by two triangles is therefore drawn by only one of them.
    const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
    edges[i] = {-dy * kSub, dx * kSub, dy * X[i] - dx * Y[i] - (topLeft ? 0 : 1)};
  }

  Setup s;
  // The planes are built from the snapped positions, the same ones that decide coverage, so
  // attributes match the pixels actually drawn.
  s.x0 = static_cast<double>(X[0]) / kSub;
  s.y0 = static_cast<double>(Y[0]) / kSub;
  const double ex1 = static_cast<double>(X[1] - X[0]) / kSub, ey1 = static_cast<double>(Y[1] - Y[0]) / kSub;
  const double ex2 = static_cast<double>(X[2] - X[0]) / kSub, ey2 = static_cast<double>(Y[2] - Y[0]) / kSub;
  // 1 over twice the area in pixel squared units. It is finite because a zero area returned above.
  const double inv = 1.0 / (ex1 * ey2 - ex2 * ey1);
  // Solves the x and y gradients by Cramer's rule from the attribute's change along the two edges
  // leaving vertex 0.
  auto plane = [&](double a0, double a1, double a2) {
    const double d1 = a1 - a0, d2 = a2 - a0;
    return Plane{a0, (d1 * ey2 - d2 * ey1) * inv, (d2 * ex1 - d1 * ex2) * inv};
  };

  // When every rhw is equal, q is 1 everywhere and the span takes the affine template, with no
  // per-pixel divide.
  const bool persp = !(v[0]->rhw == v[1]->rhw && v[1]->rhw == v[2]->rhw);
  const bool constColor = SameColor(*v[0], *v[1]) && SameColor(*v[1], *v[2]);
  double q[3];
  for (int i = 0; i < 3; ++i) q[i] = persp ? v[i]->rhw : 1.0;
  s.z = plane(v[0]->z, v[1]->z, v[2]->z);
  s.q = plane(q[0], q[1], q[2]);
  s.constColor = Pack(ToChannel(v[0]->a), ToChannel(v[0]->r), ToChannel(v[0]->g), ToChannel(v[0]->b));
  if (!constColor) {
    s.r = plane(v[0]->r * q[0], v[1]->r * q[1], v[2]->r * q[2]);
    s.g = plane(v[0]->g * q[0], v[1]->g * q[1], v[2]->g * q[2]);
    s.b = plane(v[0]->b * q[0], v[1]->b * q[1], v[2]->b * q[2]);
    s.a = plane(v[0]->a * q[0], v[1]->a * q[1], v[2]->a * q[2]);
  }
  s.linear = false;
  if (c.textured) {
    const double W = c.texWidth, H = c.texHeight;
    s.tu = plane(v[0]->u * W * q[0], v[1]->u * W * q[1], v[2]->u * W * q[2]);
    s.tv = plane(v[0]->v * H * q[0], v[1]->v * H * q[1], v[2]->v * H * q[2]);
    // Minification when a pixel covers more than one texel; judged once per
    // triangle from the affine texel-space footprint.
    Plane du = plane(v[0]->u * W, v[1]->u * W, v[2]->u * W), dv = plane(v[0]->v * H, v[1]->v * H, v[2]->v * H);
    const bool minify = std::fabs(du.dx * dv.dy - du.dy * dv.dx) > 1.0;
    s.linear = (minify ? c.minFilter : c.magFilter) == Filter::Linear;
  }

  SpanFn span = PickSpan(persp, c.textured, constColor);
  // Affine, constant colour and no depth test takes the run-at-a-time flat shaders in place of the
  // general span.
  if (!persp && constColor && !c.zTest) {
    if (!c.textured) span = ShadeSpanFlat<false, false>;
    else span = s.linear ? ShadeSpanFlat<true, true> : ShadeSpanFlat<true, false>;
  }
  for (int py = y0; py <= y1; ++py) {
    int64_t lo = x0, hi = x1;
    for (const Edge& e : edges) {
      // For each edge, k + A * px >= 0 bounds px. A positive A gives a lower bound ceil(-k / A),
      // and a negative A gives an upper bound floor(k / -A). For example, A = 256 and k = -2816
      // gives lo >= 11. With A == 0, the whole row is in or out.
      const int64_t k = e.B * py + e.C;
      if (e.A > 0) lo = std::max(lo, CeilDiv(-k, e.A));
      else if (e.A < 0) hi = std::min(hi, FloorDiv(k, -e.A));
      else if (k < 0) hi = lo - 1;
    }
    // Rows the triangle only grazes between pixel centres produce lo > hi and draw nothing.
    if (lo <= hi) span(c, s, py, static_cast<int>(lo), static_cast<int>(hi));
  }
}

}  // namespace swr::detail
