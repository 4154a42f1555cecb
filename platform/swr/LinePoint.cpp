// Lines and points, one pixel wide. Debug drawing and outlines use them, so
// they aim at a sensible, gap-free result rather than a reference rule: a
// line covers the pixels whose centres lie in [start, end) along its major
// axis, each at the nearest pixel across it; a point covers the pixel whose
// area contains it.
#include <algorithm>
#include <cmath>

#include "platform/posix/TruncateToInteger.h"
#include "platform/swr/Raster.h"

namespace swr::detail {
namespace {

bool Inside(const DrawContext& c, int x, int y) {
  return x >= c.clipLeft && x < c.clipRight && y >= c.clipTop && y < c.clipBottom;
}

int NearestPixel(float f) { return FloorInt(SafeCoord(f + 0.5f)); }

uint32_t VertexColor(float r, float g, float b, float a) {
  return Pack(ToChannel(a), ToChannel(r), ToChannel(g), ToChannel(b));
}

}  // namespace

void ShadePixel(DrawContext& c, int x, int y, float z, uint32_t diffuse, float tu, float tv, bool minify) {
  float* zp = c.zTest ? c.depth + static_cast<size_t>(y) * c.depthPitch + x : nullptr;
  if (zp && !Passes(c.zFunc, z, *zp)) return;
  uint32_t texel = 0xffffffffu;
  if (c.textured) {
    const bool linear = (minify ? c.minFilter : c.magFilter) == Filter::Linear;
    texel = linear ? SampleLinear(c, tu, tv) : SamplePoint(c, tu, tv);
  }
  const uint32_t color = StageOutput(c, diffuse, texel);
  if (c.alphaTest && !Passes(c.alphaFunc, static_cast<int>(color >> 24), c.alphaRef)) return;
  if (zp && c.zWrite) *zp = z;
  BlendSpan(c, c.color + static_cast<size_t>(y) * c.colorPitch + x, &color, nullptr, 1);
}

void DrawPoint(DrawContext& c, const ScreenVertex& v) {
  const int x = NearestPixel(v.x), y = NearestPixel(v.y);
  if (!Inside(c, x, y)) return;
  ShadePixel(c, x, y, v.z, VertexColor(v.r, v.g, v.b, v.a), v.u * c.texWidth, v.v * c.texHeight, false);
}

void DrawLine(DrawContext& c, const ScreenVertex& v0, const ScreenVertex& v1) {
  if (!Drawable(v0) || !Drawable(v1)) return;
  const float dx = v1.x - v0.x, dy = v1.y - v0.y;
  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  const float s0 = xMajor ? v0.x : v0.y, s1 = xMajor ? v1.x : v1.y;
  const float len = s1 - s0;
  if (len == 0.0f) return;
  const int from = std::max(xMajor ? c.clipLeft : c.clipTop,
                            platform_posix::TruncateToInt32(std::ceil(SafeCoord(std::min(s0, s1)))));
  const int to = std::min(xMajor ? c.clipRight : c.clipBottom,
                          platform_posix::TruncateToInt32(std::ceil(SafeCoord(std::max(s0, s1)))));
  // Attributes divided by w interpolate linearly on screen.
  const float q0 = v0.rhw, q1 = v1.rhw;
  for (int p = from; p < to; ++p) {
    const float t = (static_cast<float>(p) - s0) / len;
    const float across = xMajor ? v0.y + t * dy : v0.x + t * dx;
    const int x = xMajor ? p : NearestPixel(across);
    const int y = xMajor ? NearestPixel(across) : p;
    if (!Inside(c, x, y)) continue;
    const float q = q0 + (q1 - q0) * t;
    const float w = 1.0f / q;
    auto attr = [&](float a0, float a1) { return (a0 * q0 + (a1 * q1 - a0 * q0) * t) * w; };
    const uint32_t diffuse = VertexColor(attr(v0.r, v1.r), attr(v0.g, v1.g), attr(v0.b, v1.b), attr(v0.a, v1.a));
    const float z = v0.z + (v1.z - v0.z) * t;
    ShadePixel(c, x, y, z, diffuse, attr(v0.u, v1.u) * c.texWidth, attr(v0.v, v1.v) * c.texHeight, false);
  }
}

}  // namespace swr::detail
