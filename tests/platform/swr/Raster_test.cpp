// Texture sampling through the half-pixel orthographic projection: texel
// centres, filters, address modes, padded pitch, perspective correction.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/platform/swr/Canvas.h"

using swr::Address;
using swr::Filter;
using swrtest::Canvas;

namespace {

// Texture with a padded pitch: the padding holds a colour no test expects.
struct Tex {
  int w, h, pitch;
  std::vector<uint32_t> px;
  swr::Texture desc;
  Tex(int width, int height, uint32_t (*texel)(int, int)) : w(width), h(height), pitch(width + 5) {
    px.assign(static_cast<size_t>(pitch) * h, 0xFFFF00FFu);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * pitch + x] = texel(x, y);
    desc = {px.data(), w, h, pitch};
  }
};

uint32_t Distinct(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 16 + 1) << 16 | static_cast<uint32_t>(y * 16 + 1) << 8 | 0x5A; }

void Sampler(Canvas& c, Filter f, Address a) {
  c.r.State().sampler = {f, f, a, a};
  c.Modulate();
}

}  // namespace

// Texel (i, j) lands on pixel (i, j) exactly, for both filters, on both
// quad paths, with odd sizes and a padded texture pitch.
TEST(SwrSampling, OneToOneThroughHalfPixelOrtho) {
  Tex t(5, 3, Distinct);
  for (Filter f : {Filter::Point, Filter::Linear})
    for (bool strip : {false, true}) {
      Canvas c(7, 5);
      c.r.SetTexture(&t.desc);
      Sampler(c, f, Address::Clamp);
      if (strip) c.QuadStrip(1, 1, 6, 4, 0xFFFFFFFFu);
      else c.Quad(1, 1, 6, 4, 0xFFFFFFFFu);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
          const bool inside = x >= 1 && x < 6 && y >= 1 && y < 4;
          ASSERT_EQ(c.At(x, y), inside ? Distinct(x - 1, y - 1) : 0u)
              << "filter " << int(f) << (strip ? " strip " : " list ") << x << "," << y;
        }
    }
}

// Two texels stretched over four pixels: samples at u = 1/8, 3/8, 5/8, 7/8.
TEST(SwrSampling, LinearMagnification) {
  Tex t(2, 1, [](int x, int) { return x ? 0xFFFFFFFFu : 0xFF000000u; });
  for (bool strip : {false, true}) {
    Canvas c(4, 1);
    c.r.SetTexture(&t.desc);
    Sampler(c, Filter::Linear, Address::Clamp);
    if (strip) c.QuadStrip(0, 0, 4, 1, 0xFFFFFFFFu);
    else c.Quad(0, 0, 4, 1, 0xFFFFFFFFu);
    EXPECT_EQ(c.At(0, 0), 0xFF000000u);
    EXPECT_EQ(c.At(1, 0), 0xFF404040u);
    EXPECT_EQ(c.At(2, 0), 0xFFBFBFBFu);
    EXPECT_EQ(c.At(3, 0), 0xFFFFFFFFu);
  }
}

// A sample a quarter of the way right and three quarters down a 2x2
// texture: weights 12288, 4096, 36864, 12288 of 65536, halves rounded up.
TEST(SwrSampling, LinearBetweenFourTexels) {
  Tex t(2, 2, [](int x, int y) {
    static const uint32_t k[4] = {0x10203040u, 0x50607080u, 0x90A0B0C0u, 0xD0E0F0FFu};
    return k[y * 2 + x];
  });
  for (bool strip : {false, true}) {
    Canvas c(2, 2);
    c.r.SetTexture(&t.desc);
    Sampler(c, Filter::Linear, Address::Clamp);
    if (strip) c.QuadStrip(0, 0, 2, 2, 0xFFFFFFFFu, 0.375f, 0.625f, 0.375f, 0.625f);
    else c.Quad(0, 0, 2, 2, 0xFFFFFFFFu, 0.375f, 0.625f, 0.375f, 0.625f);
    EXPECT_EQ(c.At(1, 1), 0x8090A0B0u);
  }
}

// u = -0.25 and 1.25 under each address mode. Point sampling uses 6 texels
// (the samples fall on texel centres -2 and 7), linear 4 grey texels (the
// samples fall half-way between texels).
TEST(SwrSampling, AddressModesOutsideZeroToOne) {
  Tex point(6, 1, [](int x, int) { return 0xFF000000u | static_cast<uint32_t>(x + 1) * 0x101010u; });
  Tex grey(4, 1, [](int x, int) { return 0xFF000000u | static_cast<uint32_t>(x + 1) * 0x202020u; });
  struct Case {
    Filter filter;
    Address mode;
    float u;
    uint32_t expected;
  } cases[] = {
      {Filter::Point, Address::Clamp, -0.25f, 0xFF101010u}, {Filter::Point, Address::Wrap, -0.25f, 0xFF505050u},
      {Filter::Point, Address::Mirror, -0.25f, 0xFF202020u}, {Filter::Point, Address::Clamp, 1.25f, 0xFF606060u},
      {Filter::Point, Address::Wrap, 1.25f, 0xFF202020u},    {Filter::Point, Address::Mirror, 1.25f, 0xFF505050u},
      {Filter::Linear, Address::Clamp, -0.25f, 0xFF202020u}, {Filter::Linear, Address::Wrap, -0.25f, 0xFF707070u},
      {Filter::Linear, Address::Mirror, -0.25f, 0xFF303030u}, {Filter::Linear, Address::Clamp, 1.25f, 0xFF808080u},
      {Filter::Linear, Address::Wrap, 1.25f, 0xFF303030u},    {Filter::Linear, Address::Mirror, 1.25f, 0xFF707070u},
  };
  for (const Case& k : cases)
    for (bool strip : {false, true}) {
      Canvas c(2, 2);
      c.r.SetTexture(k.filter == Filter::Point ? &point.desc : &grey.desc);
      Sampler(c, k.filter, k.mode);
      if (strip) c.QuadStrip(0, 0, 2, 2, 0xFFFFFFFFu, k.u, 0.5f, k.u, 0.5f);
      else c.Quad(0, 0, 2, 2, 0xFFFFFFFFu, k.u, 0.5f, k.u, 0.5f);
      EXPECT_EQ(c.At(1, 1), k.expected) << "filter " << int(k.filter) << " mode " << int(k.mode) << " u " << k.u;
    }
}

// Wrap repeats the texture over a quad twice its size; a power-of-two size
// is not required.
TEST(SwrSampling, WrapRepeatsNonPowerOfTwo) {
  Tex t(3, 3, Distinct);
  Canvas c(6, 6);
  c.r.SetTexture(&t.desc);
  Sampler(c, Filter::Point, Address::Wrap);
  c.Quad(0, 0, 6, 6, 0xFFFFFFFFu, 0, 0, 2, 2);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(c.At(x, y), Distinct(x % 3, y % 3)) << x << "," << y;
}

// Texture stage: MODULATE multiplies texel and diffuse; SELECTARG1 with the
// diffuse ignores the texture; the normal-bearing format counts as white.
TEST(SwrSampling, StageOperations) {
  Tex t(1, 1, [](int, int) { return 0x80FF8040u; });
  {
    Canvas c(2, 1);
    c.r.SetTexture(&t.desc);
    Sampler(c, Filter::Point, Address::Clamp);
    c.Quad(0, 0, 1, 1, 0xFF808080u);
    c.QuadStrip(1, 0, 2, 1, 0xFF808080u);
    // 0xFF * 0x80 / 255 = 0x80, 0x80 * 0x80 / 255 = 64.25 -> 0x40, 0x40 * 0x80 / 255 = 32.1 -> 0x20
    EXPECT_EQ(c.At(0, 0), 0x80804020u);
    EXPECT_EQ(c.At(1, 0), 0x80804020u);
  }
  {
    Canvas c(1, 1);
    c.r.SetTexture(&t.desc);
    c.Quad(0, 0, 1, 1, 0x12345678u);
    EXPECT_EQ(c.At(0, 0), 0x12345678u);
  }
  {
    Canvas c(2, 1);
    c.r.SetTexture(&t.desc);
    Sampler(c, Filter::Point, Address::Clamp);
    swrtest::NormalVertex v[4] = {{0, 0, 0.5f, 0, 0, -1, 0, 0}, {2, 0, 0.5f, 0, 0, -1, 1, 0},
                                  {0, 1, 0.5f, 0, 0, -1, 0, 1}, {2, 1, 0.5f, 0, 0, -1, 1, 1}};
    ASSERT_TRUE(c.r.Draw(swr::Primitive::TriangleStrip, swr::VertexFormat::PosNormalTex, v, sizeof v[0], 2));
    EXPECT_EQ(c.At(0, 0), 0x80FF8040u);
    EXPECT_EQ(c.At(1, 0), 0x80FF8040u);
  }
}

// The texture factor as a stage argument, alone or beside the texture or the
// diffuse colour, on both quad paths and for the format without a colour.
TEST(SwrSampling, TextureFactorArgument) {
  using swr::StageArg;
  using swr::StageOp;
  Tex t(1, 1, [](int, int) { return 0x80FF8040u; });
  constexpr uint32_t kFactor = 0xC0408020u, kDiffuse = 0xFF808080u;
  struct Case {
    const char* name;
    swr::StageState stage;
    uint32_t expected;  // same for every path
  } cases[] = {
      {"factor alone",
       {StageOp::SelectArg1, StageArg::Factor, StageArg::Diffuse, StageOp::SelectArg1, StageArg::Factor,
        StageArg::Diffuse},
       kFactor},
      // 0x80 * 0xC0 / 255 = 96.4, 0xFF * 0x40 / 255, 0x80 * 0x80 / 255 = 64.3, 0x40 * 0x20 / 255 = 8.03
      {"texture x factor",
       {StageOp::Modulate, StageArg::Texture, StageArg::Factor, StageOp::Modulate, StageArg::Texture,
        StageArg::Factor},
       0x60404008u},
      // 0xFF * 0xC0 / 255, 0x80 * 0x40 / 255 = 32.1, 0x80 * 0x80 / 255 = 64.3, 0x80 * 0x20 / 255 = 16.06
      {"diffuse x factor",
       {StageOp::Modulate, StageArg::Diffuse, StageArg::Factor, StageOp::Modulate, StageArg::Factor,
        StageArg::Current},
       0xC0204010u},
      {"colour from the factor, alpha from the texture",
       {StageOp::SelectArg2, StageArg::Diffuse, StageArg::Factor, StageOp::SelectArg1, StageArg::Texture,
        StageArg::Factor},
       0x80408020u},
      {"factor squared", {StageOp::Modulate, StageArg::Factor, StageArg::Factor, StageOp::Disable,
                          StageArg::Factor, StageArg::Factor},
       // 0x40 * 0x40 / 255 = 16.06, 0x80 * 0x80 / 255 = 64.3, 0x20 * 0x20 / 255 = 4.02; alpha 0xFF diffuse
       0xFF104004u},
  };
  for (const Case& k : cases) {
    Canvas c(3, 1);
    c.r.SetTexture(&t.desc);
    c.r.State().stage = k.stage;
    c.r.State().textureFactor = kFactor;
    c.Quad(0, 0, 1, 1, kDiffuse);
    c.QuadStrip(1, 0, 2, 1, kDiffuse);
    EXPECT_EQ(c.At(0, 0), k.expected) << k.name << ", quad path";
    EXPECT_EQ(c.At(1, 0), k.expected) << k.name << ", triangle path";
  }
  // Vertices without a colour count as white: the factor alone shows.
  Canvas c(2, 1);
  c.r.State().stage = cases[2].stage;
  c.r.State().textureFactor = kFactor;
  swrtest::NormalVertex v[4] = {{0, 0, 0.5f, 0, 0, -1, 0, 0}, {2, 0, 0.5f, 0, 0, -1, 1, 0},
                                {0, 1, 0.5f, 0, 0, -1, 0, 1}, {2, 1, 0.5f, 0, 0, -1, 1, 1}};
  ASSERT_TRUE(c.r.Draw(swr::Primitive::TriangleStrip, swr::VertexFormat::PosNormalTex, v, sizeof v[0], 2));
  EXPECT_EQ(c.At(0, 0), kFactor);
  EXPECT_EQ(c.At(1, 0), kFactor);
}

// A quad whose right edge is four times as far away (w = 4) as its left
// edge: u interpolates through 1/w, not linearly on screen.
TEST(SwrSampling, PerspectiveCorrectCoordinates) {
  constexpr int kSize = 16;
  Tex t(kSize, 1, [](int x, int) { return 0xFF000000u | static_cast<uint32_t>(x); });
  Canvas c(kSize, 1);
  c.r.SetTexture(&t.desc);
  Sampler(c, Filter::Point, Address::Clamp);
  const float l = -0.5f, r = kSize - 0.5f;
  swrtest::RhwVertex v[4] = {{l, -0.5f, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0},
                             {r, -0.5f, 0.5f, 0.25f, 0xFFFFFFFFu, 1, 0},
                             {l, 0.5f, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 1},
                             {r, 0.5f, 0.5f, 0.25f, 0xFFFFFFFFu, 1, 1}};
  ASSERT_TRUE(c.r.Draw(swr::Primitive::TriangleStrip, swr::VertexFormat::PosRhwColorTex, v, sizeof v[0], 2));
  int checked = 0;
  for (int x = 0; x < kSize; ++x) {
    const double s = (x + 0.5) / kSize;         // screen-space fraction
    const double u = 0.25 * s / (1 - 0.75 * s);  // (s / w1) / ((1 - s) / w0 + s / w1)
    const double texel = u * kSize;
    if (std::fabs(texel - std::round(texel)) < 1e-3) continue;  // texel edge: either side is right
    EXPECT_EQ(c.At(x, 0) & 0xFF, static_cast<uint32_t>(texel)) << "pixel " << x;
    ++checked;
  }
  EXPECT_GT(checked, 12);
  // Affine interpolation would put texel 8 in the middle; 1/w puts texel 3.
  EXPECT_EQ(c.At(8, 0) & 0xFF, 3u);
}

// A 2048 x 2048 texture drawn 1:1 in part, and a 2049-wide one.
TEST(SwrSampling, LargeTextures) {
  for (int size : {2048, 2049}) {
    Tex t(size, 4, [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x) << 8 | static_cast<uint32_t>(y); });
    Canvas c(8, 4);
    c.r.SetTexture(&t.desc);
    Sampler(c, Filter::Linear, Address::Clamp);
    // Texels size-8 .. size-1 land on pixels 0..7.
    const float u0 = static_cast<float>(size - 8) / size;
    c.Quad(0, 0, 8, 4, 0xFFFFFFFFu, u0, 0, 1, 1);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(c.At(x, 2), 0xFF000000u | static_cast<uint32_t>(size - 8 + x) << 8 | 2u) << size;
  }
}

// The rectangle path (triangle-list quads) and the triangle path (strips)
// must produce the same pixels for unrotated quads: same coverage, same
// sample positions, same arithmetic.
TEST(SwrSampling, RectanglePathMatchesTrianglePath) {
  Tex t(7, 5, [](int x, int y) { return static_cast<uint32_t>(40 * x + 10) << 24 | (Distinct(x, y) & 0xFFFFFFu); });
  struct Case {
    float x0, y0, x1, y1, u0, v0, u1, v1;
    uint32_t color;
  } cases[] = {
      {1.3f, 0.7f, 14.6f, 9.2f, 0, 0, 1, 1, 0xFFFFFFFFu},         // magnified, fractional edges
      {0.2f, 1.1f, 5.9f, 4.3f, 0, 0, 1, 1, 0xC080FF40u},          // minified, tinted
      {15.4f, 11.6f, 2.2f, 0.9f, -0.3f, 1.4f, 1.7f, -0.2f, 0xFFFFFFFFu},  // mirrored, outside 0..1
      {-3.5f, -2.5f, 20.5f, 14.5f, 0.1f, 0.2f, 0.8f, 0.9f, 0x80FFFFFFu},  // beyond the target
  };
  int n = 0;
  for (const Case& k : cases)
    for (Filter f : {Filter::Point, Filter::Linear})
      for (Address a : {Address::Clamp, Address::Wrap, Address::Mirror}) {
        Canvas list(17, 13, 0xFF204060u), strip(17, 13, 0xFF204060u);
        for (Canvas* c : {&list, &strip}) {
          c->r.SetTexture(&t.desc);
          Sampler(*c, f, a);
          c->r.State().alphaBlend = true;
          c->r.State().srcBlend = swr::Blend::SrcAlpha;
          c->r.State().dstBlend = swr::Blend::InvSrcAlpha;
        }
        list.Quad(k.x0, k.y0, k.x1, k.y1, k.color, k.u0, k.v0, k.u1, k.v1);
        strip.QuadStrip(k.x0, k.y0, k.x1, k.y1, k.color, k.u0, k.v0, k.u1, k.v1);
        list.r.Flush();
        strip.r.Flush();
        ASSERT_EQ(list.pixels, strip.pixels) << "case " << n << " filter " << int(f) << " address " << int(a)
                                             << ": " << list.Dump("rect_path") << " " << strip.Dump("tri_path");
        ++n;
      }
}
