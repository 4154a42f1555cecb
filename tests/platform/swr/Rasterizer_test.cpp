// Coverage, culling, depth, clipping, clears, lines and points on tiny
// targets.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/platform/swr/Canvas.h"

using swr::Primitive;
using swr::VertexFormat;
using swrtest::Canvas;
using swrtest::ColorVertex;
using swrtest::RhwVertex;

namespace {

constexpr uint32_t kOne = 0x01010101u;

RhwVertex At(float x, float y, uint32_t color = kOne) { return {x, y, 0.5f, 1.0f, color, 0, 0}; }

void DrawRhw(Canvas& c, Primitive type, const std::vector<RhwVertex>& v, int primitives) {
  ASSERT_TRUE(c.r.Draw(type, VertexFormat::PosRhwColorTex, v.data(), sizeof(RhwVertex), primitives));
}

// Largest count any pixel received, and how many pixels received one.
void Count(const Canvas& c, uint32_t& most, int& covered) {
  most = 0;
  covered = 0;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      uint32_t n = c.At(x, y) & 0xFF;
      most = std::max(most, n);
      covered += n != 0;
    }
}

}  // namespace

// Shared edges through pixel centres: every pixel of the shape exactly once.
TEST(SwrFillRule, SharedEdgesDrawOnce) {
  struct Case {
    const char* name;
    Primitive type;
    std::vector<RhwVertex> v;
    int primitives;
    int area;  // pixels whose centre is inside the shape
  } cases[] = {
      // Quad corners on pixel centres: the diagonal runs through centres.
      {"quad list", Primitive::TriangleList, {At(1, 1), At(9, 1), At(9, 7), At(1, 1), At(9, 7), At(1, 7)}, 2, 8 * 6},
      {"quad strip", Primitive::TriangleStrip, {At(1, 1), At(9, 1), At(1, 7), At(9, 7)}, 2, 8 * 6},
      // Two quads sharing the vertical edge x = 5.
      {"adjacent quads",
       Primitive::TriangleList,
       {At(1, 2), At(5, 2), At(5, 6), At(1, 2), At(5, 6), At(1, 6), At(5, 2), At(11, 2), At(11, 6), At(5, 2),
        At(11, 6), At(5, 6)},
       4,
       10 * 4},
      // Fan of eight triangles around (8, 8): spokes through pixel centres.
      {"fan",
       Primitive::TriangleFan,
       {At(8, 8), At(3, 3), At(8, 3), At(13, 3), At(13, 8), At(13, 13), At(8, 13), At(3, 13), At(3, 8), At(3, 3)},
       8,
       10 * 10},
      // Fractional corners: left/top edges at .5 and right/bottom on centres.
      {"fractional", Primitive::TriangleStrip, {At(0.5f, 0.5f), At(4.5f, 0.5f), At(0.5f, 3.0f), At(4.5f, 3.0f)}, 2,
       4 * 2},
  };
  for (const Case& k : cases)
    for (swr::Cull cull : {swr::Cull::None, swr::Cull::Cw}) {
      Canvas c(16, 16);
      swrtest::CountingBlend(c.r.State());
      c.r.State().cull = cull;
      DrawRhw(c, k.type, k.v, k.primitives);
      uint32_t most;
      int covered;
      Count(c, most, covered);
      if (cull == swr::Cull::Cw) {
        // Every case above winds clockwise on screen.
        EXPECT_EQ(covered, 0) << k.name;
        continue;
      }
      EXPECT_EQ(most, 1u) << k.name << ": " << c.Dump(std::string("fill_") + k.name);
      EXPECT_EQ(covered, k.area) << k.name << ": " << c.Dump(std::string("fill_") + k.name);
    }
}

// A rotated square and a disc-like fan, pixel centres off the edges: no pixel
// twice, and every pixel whose centre is strictly inside is drawn.
TEST(SwrFillRule, GeneralShapesNoGapsNoOverlap) {
  Canvas c(16, 16);
  swrtest::CountingBlend(c.r.State());
  std::vector<RhwVertex> fan{At(7.3f, 7.7f)};
  const int spokes = 11;
  for (int i = 0; i <= spokes; ++i) {
    const double a = 2 * M_PI * i / spokes;
    fan.push_back(At(static_cast<float>(7.3 + 6.1 * std::cos(a)), static_cast<float>(7.7 + 6.1 * std::sin(a))));
  }
  DrawRhw(c, Primitive::TriangleFan, fan, spokes);
  uint32_t most;
  int covered;
  Count(c, most, covered);
  EXPECT_EQ(most, 1u) << c.Dump("fill_disc");
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Inside the inscribed circle of the polygon, with a margin.
      const double d = std::hypot(x - 7.3, y - 7.7);
      if (d < 6.1 * std::cos(M_PI / spokes) - 0.01) {
        EXPECT_EQ(c.At(x, y) & 0xFF, 1u) << x << "," << y;
      }
      if (d > 6.11) {
        EXPECT_EQ(c.At(x, y) & 0xFF, 0u) << x << "," << y;
      }
    }
}

TEST(SwrRaster, Culling) {
  // On screen (y down): (0,0) -> (4,0) -> (0,4) turns clockwise.
  const std::vector<RhwVertex> cw{At(-0.5f, -0.5f, 0xFFFFFFFFu), At(3.5f, -0.5f, 0xFFFFFFFFu),
                                  At(-0.5f, 3.5f, 0xFFFFFFFFu)};
  const std::vector<RhwVertex> ccw{cw[0], cw[2], cw[1]};
  struct Case {
    swr::Cull cull;
    bool cwDrawn, ccwDrawn;
  } cases[] = {{swr::Cull::None, true, true}, {swr::Cull::Cw, false, true}, {swr::Cull::Ccw, true, false}};
  for (const Case& k : cases)
    for (bool clockwise : {true, false}) {
      Canvas c(4, 4);
      c.r.State().cull = k.cull;
      DrawRhw(c, Primitive::TriangleList, clockwise ? cw : ccw, 1);
      EXPECT_EQ(c.At(0, 0), (clockwise ? k.cwDrawn : k.ccwDrawn) ? 0xFFFFFFFFu : 0u)
          << "cull " << int(k.cull) << (clockwise ? " cw" : " ccw");
    }
  // Through the projection as well: the engine's ortho keeps screen winding.
  Canvas c(4, 4);
  c.r.State().cull = swr::Cull::Ccw;
  ColorVertex tri[3] = {{0, 0, 0.5f, 0xFFFFFFFFu, 0, 0}, {4, 0, 0.5f, 0xFFFFFFFFu, 0, 0}, {0, 4, 0.5f, 0xFFFFFFFFu, 0, 0}};
  c.r.Draw(Primitive::TriangleList, VertexFormat::PosColorTex, tri, sizeof tri[0], 1);
  EXPECT_EQ(c.At(0, 0), 0xFFFFFFFFu);
  c.r.State().cull = swr::Cull::Cw;
  tri[0].color = tri[1].color = tri[2].color = 0xFF0000FFu;
  c.r.Draw(Primitive::TriangleList, VertexFormat::PosColorTex, tri, sizeof tri[0], 1);
  EXPECT_EQ(c.At(0, 0), 0xFFFFFFFFu);
}

// Two triangles crossing each other in depth: each wins where it is nearer,
// in either drawing order.
TEST(SwrRaster, DepthBetweenOverlappingTriangles) {
  const uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu;
  // Red slopes from z 0.2 (left) to 0.8 (right); blue the other way.
  auto tri = [](float zl, float zr, uint32_t color) {
    return std::vector<RhwVertex>{{-0.5f, -0.5f, zl, 1, color, 0, 0}, {8.5f, -0.5f, zr, 1, color, 0, 0},
                                  {-0.5f, 8.5f, zl, 1, color, 0, 0}, {8.5f, 8.5f, zr, 1, color, 0, 0}};
  };
  for (bool redFirst : {true, false}) {
    Canvas c(8, 8);
    c.r.State().zEnable = true;
    c.r.State().zWrite = true;
    DrawRhw(c, Primitive::TriangleStrip, redFirst ? tri(0.2f, 0.8f, red) : tri(0.8f, 0.2f, blue), 2);
    DrawRhw(c, Primitive::TriangleStrip, redFirst ? tri(0.8f, 0.2f, blue) : tri(0.2f, 0.8f, red), 2);
    for (int y = 0; y < 8; ++y) {
      EXPECT_EQ(c.At(1, y), red);
      EXPECT_EQ(c.At(6, y), blue);
    }
    EXPECT_NEAR(c.DepthAt(0, 0), 0.2f + 0.6f * 0.5f / 9, 1e-6);
  }
  // LESSEQUAL: equal depth passes; with writes off the buffer keeps its value.
  Canvas c(4, 4);
  c.r.State().zEnable = true;
  c.r.State().zWrite = true;
  DrawRhw(c, Primitive::TriangleStrip, {{-0.5f, -0.5f, 0.5f, 1, red, 0, 0}, {3.5f, -0.5f, 0.5f, 1, red, 0, 0},
                                        {-0.5f, 3.5f, 0.5f, 1, red, 0, 0}, {3.5f, 3.5f, 0.5f, 1, red, 0, 0}}, 2);
  c.r.State().zWrite = false;
  DrawRhw(c, Primitive::TriangleStrip, {{-0.5f, -0.5f, 0.5f, 1, blue, 0, 0}, {3.5f, -0.5f, 0.5f, 1, blue, 0, 0},
                                         {-0.5f, 3.5f, 0.5f, 1, blue, 0, 0}, {3.5f, 3.5f, 0.5f, 1, blue, 0, 0}}, 2);
  EXPECT_EQ(c.At(2, 2), blue);
  DrawRhw(c, Primitive::TriangleStrip, {{-0.5f, -0.5f, 0.6f, 1, red, 0, 0}, {3.5f, -0.5f, 0.6f, 1, red, 0, 0},
                                        {-0.5f, 3.5f, 0.6f, 1, red, 0, 0}, {3.5f, 3.5f, 0.6f, 1, red, 0, 0}}, 2);
  EXPECT_EQ(c.At(2, 2), blue);
  EXPECT_EQ(c.DepthAt(2, 2), 0.5f);
}

// A floor triangle running from in front of the camera to behind it. Points
// behind the camera must be clipped at the near plane, not projected.
TEST(SwrRaster, ClipsTriangleCrossingNearPlane) {
  Canvas c(16, 16);
  c.r.SetTransform(swr::TransformKind::Projection, swrtest::Perspective(1, 1, 1, 100));
  c.r.State().zEnable = true;
  c.r.State().zWrite = true;
  c.r.Clear(swr::ClearDepth, 0, 1.0f);
  // Floor y = -1; visible part projects to the trapezoid x in +-0.4 at the
  // bottom edge (z = 1) narrowing to +-0.1 at y = -0.1 (z = 10).
  ColorVertex tri[3] = {{-1, -1, 10, 0xFFFFFFFFu, 0, 0}, {1, -1, 10, 0xFFFFFFFFu, 0, 0}, {0, -1, -5, 0xFFFFFFFFu, 0, 0}};
  ASSERT_TRUE(c.r.Draw(Primitive::TriangleList, VertexFormat::PosColorTex, tri, sizeof tri[0], 1));
  // Pixel centres sit on whole window coordinates: pixel p is at p / 8 - 1.
  auto ndc = [](int p) { return p / 8.0 - 1; };
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const double nx = ndc(x), ny = -ndc(y);
      bool inside = false, outside = true;
      if (ny >= -1 && ny <= -0.1) {
        const double half = 0.4 - 0.3 * (ny + 1) / 0.9;
        inside = std::fabs(nx) < half - 0.05 && ny < -0.15;
        outside = std::fabs(nx) > half + 0.05 || ny > -0.05;
      }
      if (inside) {
        EXPECT_EQ(c.At(x, y), 0xFFFFFFFFu) << x << "," << y << ": " << c.Dump("near_clip");
        EXPECT_GE(c.DepthAt(x, y), 0.0f);
        EXPECT_LE(c.DepthAt(x, y), 1.0f);
      }
      if (outside) {
        EXPECT_EQ(c.At(x, y), 0u) << x << "," << y << ": " << c.Dump("near_clip");
      }
    }
}

// Geometry beyond the viewport is clipped to it; the viewport maps
// normalised coordinates onto its own rectangle and depth range.
TEST(SwrRaster, ViewportAndScissorLimitDrawing) {
  Canvas c(8, 8);
  c.r.State().viewport = {2, 1, 4, 4, 0.25f, 0.75f};
  c.r.State().zEnable = true;
  c.r.State().zWrite = true;
  c.r.SetTransform(swr::TransformKind::Projection, swr::Matrix{});
  // Clip-space square larger than the view volume's x/y range.
  ColorVertex quad[4] = {{-3, 3, 1, 0xFFFFFFFFu, 0, 0}, {3, 3, 1, 0xFFFFFFFFu, 0, 0}, {-3, -3, 1, 0xFFFFFFFFu, 0, 0},
                         {3, -3, 1, 0xFFFFFFFFu, 0, 0}};
  c.r.Draw(Primitive::TriangleStrip, VertexFormat::PosColorTex, quad, sizeof quad[0], 2);
  int drawn = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 1 && y < 5;
      EXPECT_EQ(c.At(x, y), inside ? 0xFFFFFFFFu : 0u) << x << "," << y;
      drawn += inside;
    }
  EXPECT_EQ(drawn, 16);
  EXPECT_FLOAT_EQ(c.DepthAt(3, 3), 0.75f);  // z = 1 maps to MaxZ

  c.r.State().scissorTest = true;
  c.r.State().scissor = {3, 0, 4, 8};
  c.r.State().zEnable = false;
  for (ColorVertex& v : quad) v.color = 0xFF00FF00u;
  c.r.Draw(Primitive::TriangleStrip, VertexFormat::PosColorTex, quad, sizeof quad[0], 2);
  EXPECT_EQ(c.At(3, 2), 0xFF00FF00u);
  EXPECT_EQ(c.At(2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(c.At(4, 2), 0xFFFFFFFFu);
  EXPECT_EQ(c.At(3, 6), 0u);
}

// A draw reads the state, transforms, texture and targets as they stand at
// its call, whatever the draw before it read: each change between two draws
// gives the picture of the second draw made by a fresh rasterizer.
TEST(SwrRaster, EachDrawReadsWhatChangedSinceTheLast) {
  static const uint32_t kTexels[4] = {0xFF0000FFu, 0x80FF0000u, 0xFF00FF00u, 0x40FFFFFFu};
  static const swr::Texture kTexture{kTexels, 2, 2, 2, false};
  struct Change {
    const char* what;
    void (*apply)(swr::Rasterizer& r, Canvas& c);
  };
  const Change changes[] = {
      {"nothing", [](swr::Rasterizer&, Canvas&) {}},
      {"alpha blending",
       [](swr::Rasterizer& r, Canvas&) {
         r.State().alphaBlend = true;
         r.State().srcBlend = swr::Blend::SrcAlpha;
         r.State().dstBlend = swr::Blend::InvSrcAlpha;
       }},
      {"write mask", [](swr::Rasterizer& r, Canvas&) { r.State().colorWriteMask = swr::WriteRed; }},
      {"scissor",
       [](swr::Rasterizer& r, Canvas&) {
         r.State().scissorTest = true;
         r.State().scissor = {3, 2, 9, 7};
       }},
      {"viewport", [](swr::Rasterizer& r, Canvas&) { r.State().viewport = {1, 2, 10, 8, 0.0f, 1.0f}; }},
      {"texture factor",
       [](swr::Rasterizer& r, Canvas&) {
         r.State().stage.colorOp = swr::StageOp::Modulate;
         r.State().stage.colorArg2 = swr::StageArg::Factor;
         r.State().textureFactor = 0xFF408020u;
       }},
      {"alpha test",
       [](swr::Rasterizer& r, Canvas&) {
         r.State().alphaTest = true;
         r.State().alphaFunc = swr::Compare::Greater;
         r.State().alphaRef = 0x90;
       }},
      {"texture",
       [](swr::Rasterizer& r, Canvas& c) {
         c.Modulate();
         r.State() = c.r.State();
         r.SetTexture(&kTexture);
       }},
      {"world transform",
       [](swr::Rasterizer& r, Canvas&) {
         swr::Matrix m;
         m.m[3][0] = 2;
         m.m[3][1] = -1;
         r.SetTransform(swr::TransformKind::World, m);
       }},
      {"projection",
       [](swr::Rasterizer& r, Canvas&) { r.SetTransform(swr::TransformKind::Projection, swrtest::HalfPixelOrtho(8, 8)); }},
      {"colour target",
       [](swr::Rasterizer& r, Canvas&) {
         const swr::ColorTarget whole = r.GetColorTarget();
         r.SetColorTarget({whole.pixels, 7, 9, whole.pitch});
       }},
  };
  const uint32_t kFirst = 0xFF203040u, kSecond = 0x9060A0C0u;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    Canvas drawn(12, 10), fresh(12, 10);
    const swr::RenderState base = drawn.r.State();
    drawn.Quad(1, 1, 8, 7, kFirst, 0, 0, 1, 1);
    change.apply(drawn.r, drawn);
    drawn.Quad(3, 2, 11, 9, kSecond, 0, 0, 1, 1);

    fresh.Quad(1, 1, 8, 7, kFirst, 0, 0, 1, 1);
    fresh.r.Flush();
    swr::Rasterizer second;
    second.SetColorTarget({fresh.pixels.data(), fresh.width, fresh.height, fresh.pitch});
    second.SetDepthTarget({fresh.depth.data(), fresh.width, fresh.height, fresh.pitch});
    second.State() = base;
    second.SetTransform(swr::TransformKind::Projection, swrtest::HalfPixelOrtho(12, 10));
    Canvas scratch(12, 10);
    change.apply(second, scratch);
    ColorVertex c[4] = {{3, 2, 0.1f, kSecond, 0, 0}, {11, 2, 0.1f, kSecond, 1, 0}, {11, 9, 0.1f, kSecond, 1, 1},
                        {3, 9, 0.1f, kSecond, 0, 1}};
    ColorVertex list[6] = {c[0], c[1], c[2], c[0], c[2], c[3]};
    second.Draw(Primitive::TriangleList, VertexFormat::PosColorTex, list, sizeof(ColorVertex), 2);
    second.Flush();
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) ASSERT_EQ(drawn.At(x, y), fresh.At(x, y)) << x << "," << y;
  }
}

TEST(SwrRaster, ClearHonoursViewportAndScissor) {
  struct Case {
    bool scissor;
    swr::Rect rect;
    int l, t, r, b;  // expected cleared area
  } cases[] = {{false, {0, 0, 0, 0}, 1, 2, 6, 5}, {true, {3, 0, 8, 3}, 3, 2, 6, 3}, {true, {0, 0, 1, 1}, 0, 0, 0, 0}};
  for (const Case& k : cases) {
    Canvas c(8, 6, 0xFF000000u);
    c.r.State().viewport = {1, 2, 5, 3, 0, 1};
    c.r.State().scissorTest = k.scissor;
    c.r.State().scissor = k.rect;
    c.r.Clear(swr::ClearColor | swr::ClearDepth, 0xFF123456u, 0.25f);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool in = x >= k.l && x < k.r && y >= k.t && y < k.b;
        EXPECT_EQ(c.At(x, y), in ? 0xFF123456u : 0xFF000000u) << x << "," << y;
        EXPECT_EQ(c.DepthAt(x, y), in ? 0.25f : 1.0f) << x << "," << y;
      }
  }
  // Only the depth: colour untouched.
  Canvas c(4, 4, 0xFF000000u);
  c.r.Clear(swr::ClearDepth, 0xFFFFFFFFu, 0.0f);
  EXPECT_EQ(c.At(1, 1), 0xFF000000u);
  EXPECT_EQ(c.DepthAt(1, 1), 0.0f);
}

// Lines cover one pixel per step along their major axis; points their pixel.
TEST(SwrRaster, LinesAndPoints) {
  const uint32_t w = 0xFFFFFFFFu;
  {
    Canvas c(8, 8);
    swrtest::CountingBlend(c.r.State());
    // Engine coordinates: a row at y = 2 from x = 1 to 6, then down to y = 6.
    ColorVertex strip[3] = {{1, 2, 0.5f, kOne, 0, 0}, {6, 2, 0.5f, kOne, 0, 0}, {6, 6, 0.5f, kOne, 0, 0}};
    ASSERT_TRUE(c.r.Draw(Primitive::LineStrip, VertexFormat::PosColorTex, strip, sizeof strip[0], 2));
    for (int x = 1; x < 6; ++x) EXPECT_EQ(c.At(x, 2), kOne) << x;
    for (int y = 2; y < 6; ++y) EXPECT_EQ(c.At(6, y), kOne) << y;
    uint32_t most;
    int covered;
    Count(c, most, covered);
    EXPECT_EQ(most, 1u);
    EXPECT_EQ(covered, 5 + 4);
  }
  {
    Canvas c(8, 8);
    ColorVertex diag[2] = {{0, 0, 0.5f, w, 0, 0}, {8, 8, 0.5f, w, 0, 0}};
    ASSERT_TRUE(c.r.Draw(Primitive::LineList, VertexFormat::PosColorTex, diag, sizeof diag[0], 1));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c.At(i, i), w) << i;
  }
  {
    Canvas c(4, 4);
    ColorVertex pts[3] = {{1, 1, 0.5f, w, 0, 0}, {3, 2, 0.5f, w, 0, 0}, {40, 2, 0.5f, w, 0, 0}};
    ASSERT_TRUE(c.r.Draw(Primitive::PointList, VertexFormat::PosColorTex, pts, sizeof pts[0], 3));
    EXPECT_EQ(c.At(1, 1), w);
    EXPECT_EQ(c.At(3, 2), w);
    c.r.Flush();
    int covered = 0;
    for (uint32_t p : c.pixels) covered += p == w;
    EXPECT_EQ(covered, 2);
  }
}

TEST(SwrRaster, IndexedDrawsAndBadArguments) {
  Canvas c(4, 4);
  const uint32_t w = 0xFFFFFFFFu;
  ColorVertex v[4] = {{0, 0, 0.5f, w, 0, 0}, {4, 0, 0.5f, w, 0, 0}, {4, 4, 0.5f, w, 0, 0}, {0, 4, 0.5f, w, 0, 0}};
  // Second triangle names vertex 9 of 4: skipped, the first still drawn.
  const uint16_t idx[6] = {0, 1, 2, 0, 2, 9};
  ASSERT_TRUE(c.r.DrawIndexed(Primitive::TriangleList, VertexFormat::PosColorTex, v, sizeof v[0], 4, idx, 2));
  EXPECT_EQ(c.At(3, 0), w);
  EXPECT_EQ(c.At(0, 3), 0u);
  const uint16_t fan[4] = {0, 1, 2, 3};
  ASSERT_TRUE(c.r.DrawIndexed(Primitive::TriangleFan, VertexFormat::PosColorTex, v, sizeof v[0], 4, fan, 2));
  EXPECT_EQ(c.At(0, 3), w);

  EXPECT_FALSE(c.r.Draw(Primitive::TriangleList, VertexFormat::PosColorTex, nullptr, 24, 1));
  EXPECT_FALSE(c.r.Draw(Primitive::TriangleList, VertexFormat::PosColorTex, v, 20, 1));
  EXPECT_FALSE(c.r.Draw(Primitive::TriangleList, VertexFormat::PosColorTex, v, 24, -1));
  EXPECT_FALSE(c.r.DrawIndexed(Primitive::TriangleList, VertexFormat::PosColorTex, v, 24, 4, nullptr, 1));
  EXPECT_TRUE(c.r.Draw(Primitive::TriangleList, VertexFormat::PosColorTex, v, 24, 0));
  // Counts beyond the per-draw limit are refused before any vertex is read.
  EXPECT_FALSE(c.r.Draw(Primitive::TriangleList, VertexFormat::PosColorTex, v, 24, INT32_MAX));
  EXPECT_FALSE(c.r.DrawIndexed(Primitive::TriangleList, VertexFormat::PosColorTex, v, 24, INT32_MAX, idx, 1));

  // Without a colour target nothing is drawn and nothing fails.
  swr::Rasterizer bare;
  EXPECT_TRUE(bare.Draw(Primitive::TriangleList, VertexFormat::PosColorTex, v, 24, 1));
  bare.Clear(swr::ClearColor | swr::ClearDepth, 0, 1);
}

// Vertices far outside the view and non-finite coordinates are clipped or
// dropped without touching memory outside the target.
TEST(SwrRaster, HostileCoordinates) {
  Canvas c(8, 8);
  const float inf = INFINITY, nan = NAN;
  const uint32_t w = 0xFFFFFFFFu;
  ColorVertex huge[3] = {{-1e30f, -1e30f, 0.5f, w, 0, 0}, {1e30f, -1e30f, 0.5f, w, 0, 0}, {0, 1e30f, 0.5f, w, 0, 0}};
  c.r.Draw(Primitive::TriangleList, VertexFormat::PosColorTex, huge, sizeof huge[0], 1);
  ColorVertex bad[3] = {{nan, 0, 0.5f, w, 0, 0}, {inf, 0, 0.5f, w, 0, 0}, {0, 4, 0.5f, w, nan, inf}};
  c.r.Draw(Primitive::TriangleList, VertexFormat::PosColorTex, bad, sizeof bad[0], 1);
  c.r.Draw(Primitive::LineList, VertexFormat::PosColorTex, bad, sizeof bad[0], 1);
  RhwVertex rhw[3] = {{1e9f, 0, 0.5f, 1, w, 0, 0}, {0, 0, 0.5f, 0, w, 0, 0}, {0, 4, 0.5f, nan, w, 0, 0}};
  c.r.Draw(Primitive::TriangleList, VertexFormat::PosRhwColorTex, rhw, sizeof rhw[0], 1);
  // Texture coordinates far out of range with every address mode.
  uint32_t texel = 0xFF00FF00u;
  swr::Texture t{&texel, 1, 1, 1};
  c.r.SetTexture(&t);
  c.Modulate();
  for (swr::Address a : {swr::Address::Clamp, swr::Address::Wrap, swr::Address::Mirror})
    for (swr::Filter f : {swr::Filter::Point, swr::Filter::Linear}) {
      c.r.State().sampler = {f, f, a, a};
      c.QuadStrip(0, 0, 8, 8, w, -3e9f, nan, 3e9f, inf);
    }
  EXPECT_EQ(c.At(4, 4), 0xFF00FF00u);
}

// Vertex colours interpolate across the triangle, through 1/w when the
// vertices lie at different depths.
TEST(SwrRaster, GouraudColours) {
  for (float farRhw : {1.0f, 0.25f}) {
    Canvas c(16, 2);
    const float l = -0.5f, r = 15.5f;
    std::vector<RhwVertex> v{{l, -0.5f, 0.5f, 1.0f, 0xFF000000u, 0, 0}, {r, -0.5f, 0.5f, farRhw, 0xFFFFFFFFu, 0, 0},
                             {l, 1.5f, 0.5f, 1.0f, 0xFF000000u, 0, 0}, {r, 1.5f, 0.5f, farRhw, 0xFFFFFFFFu, 0, 0}};
    DrawRhw(c, Primitive::TriangleStrip, v, 2);
    for (int x = 0; x < 16; ++x) {
      const double s = (x + 0.5) / 16;
      const double t = s * farRhw / ((1 - s) + s * farRhw);
      const double value = 255 * t;
      if (std::fabs(value - std::floor(value) - 0.5) < 0.01) continue;
      const uint32_t g = static_cast<uint32_t>(std::lround(value));
      EXPECT_EQ(c.At(x, 1), 0xFF000000u | g << 16 | g << 8 | g) << "rhw " << farRhw << " pixel " << x;
    }
  }
}
