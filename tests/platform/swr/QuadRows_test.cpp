// The rectangle path's bilinear rows, which keep texel rows blended across
// for the pixel rows that share them, give exactly the per-pixel samples:
// for magnified, 1:1, minified and mirrored quads, any address mode, spans
// that are not whole groups of eight, and a draw split into bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/swr/Raster.h"

namespace {

using namespace swr::detail;

constexpr uint32_t kBackground = 0xff102030u;

struct Target {
  int width, height, pitch;
  std::vector<uint32_t> px;
  Target(int w, int h) : width(w), height(h), pitch(w + 3), px(static_cast<size_t>(pitch) * h, kBackground) {}
};

// A texture of random texels, every fifth row saturated so that a carry
// between 16-bit lanes would show.
struct Texture {
  int w, h, pitch;
  std::vector<uint32_t> px;
  Texture(int width, int height) : w(width), h(height), pitch(width + 2), px(static_cast<size_t>(pitch) * height) {
    std::mt19937 rng(static_cast<uint32_t>(width * 131 + height));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < pitch; ++x)
        px[static_cast<size_t>(y) * pitch + x] = y % 5 == 4 ? 0xffffffffu : static_cast<uint32_t>(rng());
  }
};

// Copies the texture's bilinear samples: the texel passes the stage as is.
DrawContext Context(Target& t, const Texture& tex, swr::Address u, swr::Address v, Scratch& scratch) {
  DrawContext c;
  c.scratch = &scratch;
  c.color = t.px.data();
  c.colorPitch = t.pitch;
  c.clipRight = t.width;
  c.clipBottom = t.height;
  c.textured = true;
  c.tex = tex.px.data();
  c.texWidth = tex.w;
  c.texHeight = tex.h;
  c.texPitch = tex.pitch;
  c.minFilter = c.magFilter = swr::Filter::Linear;
  c.addressU = u;
  c.addressV = v;
  c.colorSource = c.alphaSource = Source::Texture;
  return c;
}

ScreenVertex Corner(float x, float y, float u, float v) { return {x, y, 0.5f, 1.0f, 255, 255, 255, 255, u, v}; }

struct Case {
  const char* name;
  int texW, texH;
  float x0, y0, x1, y1;  // corners a and c on the target
  float u0, v0, u1, v1;  // their texture coordinates
};

// Target 100 x 90. Texture sizes times the scale give the drawn sizes.
const Case kCases[] = {
    {"magnified 1.25", 24, 20, 0.0f, 0.0f, 30.0f, 25.0f, 0, 0, 1, 1},
    {"magnified 1.25, offset", 40, 33, 3.4f, 1.7f, 53.4f, 42.95f, 0, 0, 1, 1},
    {"magnified 2", 13, 11, 2.0f, 3.0f, 28.0f, 25.0f, 0, 0, 1, 1},
    {"1:1 with a sub-texel offset", 37, 30, 0.3f, 0.6f, 37.3f, 30.6f, 0, 0, 1, 1},
    {"slightly minified", 47, 41, 1.0f, 2.0f, 43.3f, 39.0f, 0, 0, 1, 1},
    {"minified 2.5", 90, 80, 0.0f, 0.0f, 36.0f, 32.0f, 0, 0, 1, 1},
    {"outside 0..1", 16, 12, 4.5f, 5.5f, 61.5f, 70.5f, -0.4f, -0.7f, 1.6f, 1.9f},
    {"mirrored, magnified", 21, 17, 70.2f, 60.1f, 9.4f, 8.7f, 0, 0, 1, 1},
    {"beyond the target", 50, 45, -10.3f, -7.6f, 110.2f, 97.7f, 0.05f, 0.1f, 0.95f, 0.9f},
    {"narrower than a group", 9, 30, 10.0f, 0.0f, 16.0f, 70.0f, 0, 0, 1, 1},
};

// The sample of every pixel the quad covers, by the scalar sampler at the
// texel position the rectangle path gives that pixel.
Target Expected(const Case& k, const Texture& tex, swr::Address u, swr::Address v) {
  Target t(100, 90);
  Scratch scratch;
  const DrawContext c = Context(t, tex, u, v, scratch);
  const ScreenVertex a = Corner(k.x0, k.y0, k.u0, k.v0), cc = Corner(k.x1, k.y1, k.u1, k.v1);
  PlacedQuad q;
  if (!PlaceQuad(c, a, Corner(k.x1, k.y0, k.u1, k.v0), cc, Corner(k.x0, k.y1, k.u0, k.v1), q)) return t;
  const double xa = static_cast<double>(q.XA) / 256, xc = static_cast<double>(q.XC) / 256;
  const double ya = static_cast<double>(q.YA) / 256, yc = static_cast<double>(q.YC) / 256;
  const double duDx = (static_cast<double>(cc.u) - a.u) * tex.w / (xc - xa);
  const double dvDy = (static_cast<double>(cc.v) - a.v) * tex.h / (yc - ya);
  for (int y = q.y0; y < q.y1; ++y)
    for (int x = q.x0; x < q.x1; ++x) {
      const float tu = static_cast<float>(a.u * tex.w + (x - xa) * duDx);
      const float tv = static_cast<float>(a.v * tex.h + (y - ya) * dvDy);
      t.px[static_cast<size_t>(y) * t.pitch + x] = SampleLinear(c, tu, tv);
    }
  return t;
}

// Draws the quad in bands of `band` rows (0: whole), each band on a scratch
// of its own, as the workers do.
Target Drawn(const Case& k, const Texture& tex, swr::Address u, swr::Address v, int band) {
  Target t(100, 90);
  const ScreenVertex a = Corner(k.x0, k.y0, k.u0, k.v0), b = Corner(k.x1, k.y0, k.u1, k.v0);
  const ScreenVertex cc = Corner(k.x1, k.y1, k.u1, k.v1), d = Corner(k.x0, k.y1, k.u0, k.v1);
  Scratch whole;
  DrawContext c = Context(t, tex, u, v, whole);
  EXPECT_TRUE(IsAlignedQuad(c, a, b, cc, d));
  if (band == 0) {
    DrawQualifiedQuad(c, a, b, cc, d);
    return t;
  }
  PlacedQuad q;
  if (!PlaceQuad(c, a, b, cc, d, q)) return t;
  for (int top = 0; top < t.height; top += band) {
    Scratch mine;
    c.scratch = &mine;
    PlacedQuad rows = q;
    rows.y0 = std::max(q.y0, top);
    rows.y1 = std::min(q.y1, top + band);
    if (rows.y0 < rows.y1) DrawPlacedQuad(c, rows, a, cc);
  }
  return t;
}

TEST(SwrQuadRows, BilinearRowsMatchThePerPixelSamples) {
  using swr::Address;
  for (const Case& k : kCases) {
    const Texture tex(k.texW, k.texH);
    for (Address u : {Address::Clamp, Address::Wrap, Address::Mirror})
      for (Address v : {Address::Clamp, Address::Wrap, Address::Mirror}) {
        const Target expected = Expected(k, tex, u, v);
        for (int band : {0, 1, 7, 16}) {
          const Target drawn = Drawn(k, tex, u, v, band);
          for (int y = 0; y < drawn.height; ++y)
            for (int x = 0; x < drawn.width; ++x) {
              const size_t i = static_cast<size_t>(y) * drawn.pitch + x;
              ASSERT_EQ(drawn.px[i], expected.px[i])
                  << k.name << ", address " << int(u) << "/" << int(v) << ", bands of " << band << ", pixel " << x
                  << "," << y;
            }
        }
      }
  }
}

}  // namespace
