// Drawing in tiles on worker threads gives exactly the pixels (and depth
// values) of drawing every call at once on one thread.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "Canvas.h"

// Counts every allocation of the process while a test looks, and fails
// those of every other thread than the test's own while it asks. The global
// operators pair malloc with free, which GCC cannot see through once inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
std::atomic<bool> gCounting{false};
std::atomic<int> gAllocations{0};
std::atomic<bool> gFailingOtherThreads{false};
thread_local bool tTestThread = false;

void* operator new(size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (gFailingOtherThreads.load(std::memory_order_relaxed) && !tTestThread) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace swrtest;
using swr::Address;
using swr::Blend;
using swr::BlendOp;
using swr::Compare;
using swr::Filter;
using swr::Primitive;
using swr::VertexFormat;

struct Image {
  int w, h;
  std::vector<uint32_t> px;
  swr::Texture desc;
};

Image MakeImage(int w, int h, std::mt19937& rng) {
  Image im{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h), {}};
  for (uint32_t& p : im.px) p = static_cast<uint32_t>(rng());
  // A share of opaque and fully transparent texels, as sprites have.
  for (size_t i = 0; i < im.px.size(); i += 3) im.px[i] |= 0xff000000u;
  for (size_t i = 1; i < im.px.size(); i += 5) im.px[i] &= 0x00ffffffu;
  im.desc = {im.px.data(), w, h, w};
  return im;
}

// Random state and geometry covering every path: the rectangle path, flat and
// general triangle spans, lines, points, clears, depth, scissor, clipping.
// With flushEvery above zero the frame is drawn in parts: every so many draws
// it flushes, or rebinds the colour target, which flushes too.
void RandomFrame(swr::Rasterizer& r, int width, int height, const std::vector<Image>& images, uint32_t seed,
                 int flushEvery = 0) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  auto coord = [&](float extent) { return unit(rng) * (extent + 40.0f) - 20.0f; };
  const Blend factors[] = {Blend::Zero,     Blend::One,          Blend::SrcColor,  Blend::InvSrcColor,
                           Blend::SrcAlpha, Blend::InvSrcAlpha,  Blend::DestAlpha, Blend::InvDestAlpha,
                           Blend::DestColor, Blend::InvDestColor, Blend::SrcAlphaSat};
  swr::RenderState& s = r.State();
  s.viewport = {0, 0, width, height, 0.0f, 1.0f};
  r.SetTransform(swr::TransformKind::Projection,
                 HalfPixelOrtho(static_cast<float>(width), static_cast<float>(height)));
  r.Clear(swr::ClearColor | swr::ClearDepth, 0xff102030u, 1.0f);
  for (int draw = 0; draw < 300; ++draw) {
    if (flushEvery > 0 && draw % flushEvery == flushEvery - 1) {
      if (draw / flushEvery % 2) r.Flush();
      else r.SetColorTarget(swr::ColorTarget(r.GetColorTarget()));
    }
    s.alphaBlend = pick(6) != 0;
    switch (pick(4)) {
      case 0: s.srcBlend = Blend::SrcAlpha, s.dstBlend = Blend::InvSrcAlpha; break;
      case 1: s.srcBlend = Blend::SrcAlpha, s.dstBlend = Blend::One; break;
      default: s.srcBlend = factors[pick(11)], s.dstBlend = factors[pick(11)]; break;
    }
    s.blendOp = pick(3) == 0 ? static_cast<BlendOp>(pick(5)) : BlendOp::Add;
    s.separateAlpha = pick(4) == 0;
    s.srcBlendAlpha = pick(2) ? Blend::Zero : Blend::One;
    s.dstBlendAlpha = Blend::One;
    s.alphaTest = pick(3) == 0;
    s.alphaFunc = static_cast<Compare>(pick(8));
    s.alphaRef = static_cast<uint8_t>(pick(256));
    s.zEnable = pick(3) == 0;
    s.zWrite = pick(2) == 0;
    s.zFunc = pick(2) ? Compare::LessEqual : Compare::Less;
    s.colorWriteMask = pick(8) == 0 ? static_cast<uint8_t>(pick(16)) : static_cast<uint8_t>(swr::WriteAll);
    s.scissorTest = pick(5) == 0;
    s.scissor = {pick(width), pick(height), pick(width) + width / 2, pick(height) + height / 2};
    const bool textured = pick(4) != 0;
    if (textured) {
      r.SetTexture(&images[static_cast<size_t>(pick(static_cast<int>(images.size())))].desc);
      s.stage = {swr::StageOp::Modulate, swr::StageArg::Texture, swr::StageArg::Diffuse,
                 swr::StageOp::Modulate, swr::StageArg::Texture, swr::StageArg::Diffuse};
      if (pick(4) == 0) s.stage.colorOp = swr::StageOp::SelectArg1;
    } else {
      r.SetTexture(nullptr);
      s.stage = {swr::StageOp::SelectArg1, swr::StageArg::Diffuse, swr::StageArg::Current,
                 swr::StageOp::SelectArg1, swr::StageArg::Diffuse, swr::StageArg::Current};
    }
    const Filter filter = pick(2) ? Filter::Linear : Filter::Point;
    const Address address = static_cast<Address>(pick(3));
    s.sampler = {filter, filter, address, pick(3) ? address : Address::Wrap};

    const uint32_t color = static_cast<uint32_t>(rng()) | (pick(2) ? 0xff000000u : 0u);
    const float z = unit(rng);
    switch (pick(7)) {
      case 0:
      case 1: {  // unrotated quad, often whole-pixel, sometimes scaled or flipped uv
        const float x0 = std::floor(coord(static_cast<float>(width))), y0 = std::floor(coord(static_cast<float>(height)));
        const float w = 1.0f + unit(rng) * 90.0f, h = 1.0f + unit(rng) * 90.0f;
        const float off = pick(3) == 0 ? unit(rng) : 0.0f;
        const float u1 = pick(3) == 0 ? -0.5f + unit(rng) * 2.0f : 1.0f;
        ColorVertex c[4] = {{x0 + off, y0, z, color, 0, 0},
                            {x0 + w, y0, z, color, u1, 0},
                            {x0 + w, y0 + h + off, z, color, u1, 1},
                            {x0 + off, y0 + h + off, z, color, 0, 1}};
        ColorVertex list[6] = {c[0], c[1], c[2], c[0], c[2], c[3]};
        r.Draw(Primitive::TriangleList, VertexFormat::PosColorTex, list, sizeof list[0], 2);
        break;
      }
      case 2: {  // rotated quad as a fan
        const float cx = coord(static_cast<float>(width)), cy = coord(static_cast<float>(height));
        const float half = 2.0f + unit(rng) * 50.0f, a = unit(rng) * 6.2831853f;
        ColorVertex c[4];
        for (int k = 0; k < 4; ++k) {
          const float ang = a + 1.5707963f * static_cast<float>(k);
          c[k] = {cx + half * std::cos(ang), cy + half * std::sin(ang), z, color, k == 1 || k == 2 ? 1.0f : 0.0f,
                  k >= 2 ? 1.0f : 0.0f};
        }
        r.Draw(Primitive::TriangleFan, VertexFormat::PosColorTex, c, sizeof c[0], 2);
        break;
      }
      case 3: {  // Gouraud triangles with depth varying across them
        ColorVertex t[6];
        for (ColorVertex& v : t)
          v = {coord(static_cast<float>(width)), coord(static_cast<float>(height)), unit(rng),
               static_cast<uint32_t>(rng()), unit(rng) * 2.0f - 0.5f, unit(rng) * 2.0f - 0.5f};
        r.Draw(Primitive::TriangleStrip, VertexFormat::PosColorTex, t, sizeof t[0], 4);
        break;
      }
      case 4: {  // lines and points
        ColorVertex v[8];
        for (ColorVertex& p : v)
          p = {coord(static_cast<float>(width)), coord(static_cast<float>(height)), z, color, unit(rng), unit(rng)};
        if (pick(2))
          r.Draw(Primitive::LineStrip, VertexFormat::PosColorTex, v, sizeof v[0], 7);
        else
          r.Draw(Primitive::PointList, VertexFormat::PosColorTex, v, sizeof v[0], 8);
        break;
      }
      case 5: {  // pre-transformed vertices, perspective-correct
        RhwVertex v[3];
        for (RhwVertex& p : v)
          p = {coord(static_cast<float>(width)), coord(static_cast<float>(height)), unit(rng), 0.2f + unit(rng),
               color, unit(rng), unit(rng)};
        r.Draw(Primitive::TriangleList, VertexFormat::PosRhwColorTex, v, sizeof v[0], 1);
        break;
      }
      default: {  // clears of a few rectangles
        swr::Rect rects[2] = {{pick(width), pick(height), pick(width), pick(height)},
                              {pick(width) - 10, pick(height) - 10, pick(width) + 10, pick(height) + 10}};
        r.Clear(pick(2) ? swr::ClearColor : swr::ClearColor | swr::ClearDepth, color, unit(rng), rects, 2);
        break;
      }
    }
  }
  r.Flush();
}

struct Target {
  int width, height, pitch;
  std::vector<uint32_t> color;
  std::vector<float> depth;
  swr::Rasterizer r;

  Target(int w, int h, int threads) : width(w), height(h), pitch(w + 5) {
    color.assign(static_cast<size_t>(pitch) * h, 0);
    depth.assign(static_cast<size_t>(pitch) * h, 1.0f);
    r.SetThreadCount(threads);
    r.SetColorTarget({color.data(), w, h, pitch});
    r.SetDepthTarget({depth.data(), w, h, pitch});
  }
};

TEST(SwrTiles, RandomFramesMatchTheSingleThreadPixelForPixel) {
  std::mt19937 rng(99);
  std::vector<Image> images;
  images.push_back(MakeImage(13, 9, rng));
  images.push_back(MakeImage(64, 64, rng));
  images.push_back(MakeImage(1, 1, rng));
  const int sizes[][2] = {{157, 203}, {64, 16}, {31, 7}};
  for (const auto& size : sizes)
    for (uint32_t seed : {1u, 2u, 3u}) {
      Target one(size[0], size[1], 1);
      RandomFrame(one.r, size[0], size[1], images, seed);
      EXPECT_GT(one.r.PixelsDrawn(), static_cast<uint64_t>(size[0] * size[1] * 10)) << "the frame draws little";
      for (int threads : {2, 5}) {
        Target tiles(size[0], size[1], threads);
        RandomFrame(tiles.r, size[0], size[1], images, seed);
        ASSERT_EQ(tiles.color, one.color) << size[0] << "x" << size[1] << " seed " << seed << ", " << threads;
        ASSERT_EQ(tiles.depth, one.depth) << size[0] << "x" << size[1] << " seed " << seed << ", " << threads;
        EXPECT_EQ(tiles.r.PixelsDrawn(), one.r.PixelsDrawn());
      }
    }
}

// The same frames drawn in many parts, each flushed on its own (by Flush()
// or by rebinding the target), give the pictures of one thread too.
TEST(SwrTiles, FramesFlushedManyTimesMatchTheSingleThread) {
  std::mt19937 rng(7);
  std::vector<Image> images;
  images.push_back(MakeImage(13, 9, rng));
  images.push_back(MakeImage(64, 64, rng));
  for (int flushEvery : {1, 3, 17}) {
    Target one(157, 203, 1);
    RandomFrame(one.r, 157, 203, images, 5, flushEvery);
    for (int threads : {2, 5}) {
      Target tiles(157, 203, threads);
      RandomFrame(tiles.r, 157, 203, images, 5, flushEvery);
      ASSERT_EQ(tiles.color, one.color) << "flush every " << flushEvery << ", " << threads << " threads";
      ASSERT_EQ(tiles.depth, one.depth) << "flush every " << flushEvery << ", " << threads << " threads";
      EXPECT_EQ(tiles.r.PixelsDrawn(), one.r.PixelsDrawn());
    }
  }
}

// Long list draws, whose front end the workers share in runs: quad lists in
// which lone triangles shift the pairing of the two triangles of a quad,
// neighbouring quads alike in colour and texture coordinates, quads with
// depth, window-space lists, points and lines.
void LongLists(swr::Rasterizer& r, int width, int height, const Image& image, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  swr::RenderState& s = r.State();
  s.viewport = {0, 0, width, height, 0.0f, 1.0f};
  s.cull = swr::Cull::None;
  s.alphaBlend = true;
  s.srcBlend = Blend::SrcAlpha;
  s.dstBlend = Blend::InvSrcAlpha;
  s.stage = {swr::StageOp::Modulate, swr::StageArg::Texture, swr::StageArg::Diffuse,
             swr::StageOp::Modulate, swr::StageArg::Texture, swr::StageArg::Diffuse};
  s.sampler = {Filter::Linear, Filter::Linear, Address::Clamp, Address::Wrap};
  r.SetTexture(&image.desc);
  r.SetTransform(swr::TransformKind::Projection, HalfPixelOrtho(static_cast<float>(width), static_cast<float>(height)));
  r.Clear(swr::ClearColor | swr::ClearDepth, 0xff203040u, 1.0f);
  for (bool depth : {false, true}) {
    s.zEnable = depth;
    std::vector<ColorVertex> list;
    std::vector<RhwVertex> rhw;
    uint32_t color = 0xffffffffu;
    for (int item = 0; item < 1500; ++item) {
      // Fractional corners and texture coordinates beyond the texture.
      const float x = unit(rng) * width - 8, y = unit(rng) * height - 8;
      const float w = 1 + std::floor(unit(rng) * 30), h = 1 + std::floor(unit(rng) * 30), z = unit(rng);
      // Runs of quads share a colour, so the corners that start them match.
      if (rng() % 4 == 0) color = static_cast<uint32_t>(rng()) | 0x80000000u;
      if (rng() % 9 == 0) {
        ColorVertex t[3] = {{x, y, z, color, 0, 0}, {x + w, y + h, z, color, 1, 1}, {x, y + h, z, color, 0, 1}};
        list.insert(list.end(), t, t + 3);
        continue;
      }
      const float u = item % 2 ? 1.0f : 2.5f;
      ColorVertex c[4] = {{x, y, z, color, 0, 0}, {x + w, y, z, color, u, 0}, {x + w, y + h, z, color, u, u},
                          {x, y + h, z, color, 0, u}};
      for (int k : {0, 1, 2, 0, 2, 3}) list.push_back(c[k]);
      for (int k : {0, 1, 2, 0, 2, 3})
        rhw.push_back({c[k].x + 3, c[k].y + 2, c[k].z, item % 3 ? 1.0f : 0.5f, c[k].color, c[k].u, c[k].v});
    }
    ASSERT_TRUE(r.Draw(Primitive::TriangleList, VertexFormat::PosColorTex, list.data(), sizeof list[0],
                       static_cast<int>(list.size() / 3)));
    ASSERT_TRUE(r.Draw(Primitive::TriangleList, VertexFormat::PosRhwColorTex, rhw.data(), sizeof rhw[0],
                       static_cast<int>(rhw.size() / 3)));
    ASSERT_TRUE(r.Draw(Primitive::PointList, VertexFormat::PosColorTex, list.data(), sizeof list[0],
                       static_cast<int>(list.size())));
    ASSERT_TRUE(r.Draw(Primitive::LineList, VertexFormat::PosColorTex, list.data(), sizeof list[0],
                       static_cast<int>(list.size() / 2)));
  }
  r.Flush();
}

TEST(SwrTiles, LongListsMatchTheSingleThread) {
  std::mt19937 rng(11);
  const Image image = MakeImage(16, 16, rng);
  Target one(211, 157, 1);
  LongLists(one.r, 211, 157, image, 3);
  for (int threads : {2, 5}) {
    Target tiles(211, 157, threads);
    LongLists(tiles.r, 211, 157, image, 3);
    ASSERT_EQ(tiles.color, one.color) << threads << " threads";
    ASSERT_EQ(tiles.depth, one.depth) << threads << " threads";
    EXPECT_EQ(tiles.r.PixelsDrawn(), one.r.PixelsDrawn());
  }
}

// A clear, then quads, drawn on one thread and in tiles. The tiles leave out
// the clears and fills a later quad overwrites, band by band; the pictures
// (and the depth the clear also sets) stay identical.
TEST(SwrTiles, HiddenClearsAndFillsAreLeftOutWithIdenticalPictures) {
  constexpr int kW = 64, kH = 48;
  std::vector<uint32_t> opaque(static_cast<size_t>(kW) * kH);
  for (size_t i = 0; i < opaque.size(); ++i) opaque[i] = 0xff000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  std::vector<uint32_t> holed = opaque;
  holed[5 * kW + 7] &= 0x00ffffffu;
  const swr::Texture opaqueTexture{opaque.data(), kW, kH, kW, true};
  const swr::Texture holedTexture{holed.data(), kW, kH, kW, false};
  struct Quad {
    float x0, y0, x1, y1;
    uint32_t color;
    const swr::Texture* texture;
    bool blend;
  };
  struct Case {
    const char* name;
    std::vector<Quad> quads;
    uint64_t skipped;
  };
  const float w = kW, h = kH;
  const Case cases[] = {
      {"an opaque picture over the whole target", {{0, 0, w, h, 0xffffffffu, &opaqueTexture, true}}, kW * kH},
      {"a picture with one transparent texel", {{0, 0, w, h, 0xffffffffu, &holedTexture, true}}, 0},
      {"a blended quad", {{0, 0, w, h, 0x80ffffffu, nullptr, true}}, 0},
      {"an opaque picture at half strength", {{0, 0, w, h, 0x80ffffffu, &opaqueTexture, true}}, 0},
      // Rows 0..39: bands 0 and 1 are covered, band 2 (rows 32..47) only in part.
      {"an unblended fill of the top rows", {{0, 0, w, 40, 0xff336699u, nullptr, false}}, 32 * kW},
      {"a fill under a later picture",
       {{8, 8, 40, 30, 0xff00ff00u, nullptr, false}, {0, 0, w, h, 0xffffffffu, &opaqueTexture, true}},
       kW * kH + 32 * 22},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> pictures[2];
    std::vector<float> depths[2];
    uint64_t drawn[2] = {};
    for (int run = 0; run < 2; ++run) {
      Target t(kW, kH, run == 0 ? 1 : 4);
      swr::RenderState& s = t.r.State();
      s.viewport = {0, 0, kW, kH, 0.0f, 1.0f};
      s.zEnable = false;
      s.cull = swr::Cull::None;
      s.srcBlend = Blend::SrcAlpha;
      s.dstBlend = Blend::InvSrcAlpha;
      t.r.SetTransform(swr::TransformKind::Projection, HalfPixelOrtho(w, h));
      t.r.Clear(swr::ClearColor | swr::ClearDepth, 0xffff0000u, 0.25f);
      for (const Quad& q : c.quads) {
        s.alphaBlend = q.blend;
        t.r.SetTexture(q.texture);
        const auto op = q.texture ? swr::StageOp::Modulate : swr::StageOp::SelectArg1;
        const auto arg = q.texture ? swr::StageArg::Texture : swr::StageArg::Diffuse;
        s.stage = {op, arg, swr::StageArg::Diffuse, op, arg, swr::StageArg::Diffuse};
        ColorVertex v[4] = {{q.x0, q.y0, 0.5f, q.color, 0, 0},
                            {q.x1, q.y0, 0.5f, q.color, 1, 0},
                            {q.x1, q.y1, 0.5f, q.color, 1, 1},
                            {q.x0, q.y1, 0.5f, q.color, 0, 1}};
        ColorVertex list[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
        ASSERT_TRUE(t.r.Draw(Primitive::TriangleList, VertexFormat::PosColorTex, list, sizeof list[0], 2));
      }
      t.r.Flush();
      EXPECT_EQ(t.r.PixelsSkipped(), run == 0 ? 0 : c.skipped) << c.name << (run == 0 ? ", one thread" : ", tiles");
      pictures[run] = t.color;
      depths[run] = t.depth;
      drawn[run] = t.r.PixelsDrawn();
    }
    EXPECT_EQ(pictures[1], pictures[0]) << c.name;
    EXPECT_EQ(depths[1], depths[0]) << c.name;
    EXPECT_EQ(drawn[1], drawn[0]) << c.name;
  }
}

// The recorded frame reuses its memory: once a frame has been drawn, the
// next one of the same shape allocates nothing, on any thread.
TEST(SwrTiles, SteadyStateFramesAllocateNothing) {
  std::mt19937 rng(4);
  std::vector<Image> images;
  images.push_back(MakeImage(13, 9, rng));
  images.push_back(MakeImage(64, 64, rng));
  Target t(157, 203, 4);
  int perFrame[2];
  for (int& count : perFrame) {
    gAllocations = 0;
    gCounting = true;
    RandomFrame(t.r, 157, 203, images, 8);
    gCounting = false;
    count = gAllocations.load();
  }
  EXPECT_GT(perFrame[0], 0) << "the first frame sizes the recording";
  EXPECT_EQ(perFrame[1], 0);
}

// A drawing thread whose allocation fails (the process out of memory or of
// mappings) fails only its task: the flush returns with that work undrawn
// and the next frame is whole. In a child process: an exception that leaves
// a worker ends the process.
TEST(SwrTiles, AWorkerWhoseAllocationFailsLeavesItsWorkUndrawnAndDrawingGoesOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::mt19937 rng(6);
  std::vector<Image> images;
  images.push_back(MakeImage(13, 9, rng));
  images.push_back(MakeImage(64, 64, rng));
  Target one(157, 203, 1);
  RandomFrame(one.r, 157, 203, images, 11);
  enum : int { kWhole = 0, kNothingFailed = 1, kNextFrameDiffers = 2 };
  EXPECT_EXIT(
      {
        tTestThread = true;
        Target tiles(157, 203, 4);
        // The first frame: every list the workers fill grows, and fails.
        gFailingOtherThreads = true;
        RandomFrame(tiles.r, 157, 203, images, 11);
        gFailingOtherThreads = false;
        if (tiles.color == one.color) std::_Exit(kNothingFailed);
        // From the first frame's state again: its opening clear may be scissored.
        tiles.r.State() = swr::RenderState{};
        RandomFrame(tiles.r, 157, 203, images, 11);
        std::_Exit(tiles.color == one.color && tiles.depth == one.depth ? kWhole : kNextFrameDiffers);
      },
      ::testing::ExitedWithCode(kWhole), "swr: a drawing task failed \\(std::bad_alloc\\)");
}

// One draw larger than a recorded frame may grow: it is flushed part way and
// still draws every point, in order.
TEST(SwrTiles, DrawLargerThanTheFrameBound) {
  const int count = 400000;
  std::vector<ColorVertex> points(count);
  for (int i = 0; i < count; ++i)
    points[static_cast<size_t>(i)] = {static_cast<float>(i % 61), static_cast<float>(i / 61 % 47), 0.5f,
                                      0xff000000u | static_cast<uint32_t>(i), 0, 0};
  std::vector<uint32_t> results[2];
  for (int threads : {1, 4}) {
    Target t(61, 47, threads);
    t.r.State().viewport = {0, 0, 61, 47, 0.0f, 1.0f};
    t.r.State().zEnable = false;
    t.r.State().stage.colorOp = swr::StageOp::SelectArg1;
    t.r.State().stage.colorArg1 = swr::StageArg::Diffuse;
    t.r.State().stage.alphaArg1 = swr::StageArg::Diffuse;
    t.r.SetTransform(swr::TransformKind::Projection, HalfPixelOrtho(61, 47));
    ASSERT_TRUE(t.r.Draw(Primitive::PointList, VertexFormat::PosColorTex, points.data(), sizeof points[0], count));
    t.r.Flush();
    EXPECT_EQ(t.r.PixelsDrawn(), static_cast<uint64_t>(count));
    results[threads == 1 ? 0 : 1] = t.color;
  }
  EXPECT_EQ(results[0], results[1]);
}

}  // namespace

// The default thread count follows the cores the process may run on, not the
// machine's: a process held to fewer cores (a container, `taskset`) would
// otherwise start more drawing threads than it can run at once.
TEST(SwrTiles, DefaultThreadsFollowTheUsableCores) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu)
    if (CPU_ISSET(cpu, &saved)) cpus.push_back(cpu);
  const char* env = std::getenv("SWR_THREADS");
  const std::string savedEnv = env ? env : "";
  unsetenv("SWR_THREADS");
  for (size_t allowed = 1; allowed <= cpus.size(); ++allowed) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (size_t i = 0; i < allowed; ++i) CPU_SET(cpus[i], &set);
    ASSERT_EQ(sched_setaffinity(0, sizeof(set), &set), 0);
    swr::Rasterizer r;
    EXPECT_EQ(r.ThreadCount(), static_cast<int>(allowed));
  }
  sched_setaffinity(0, sizeof(saved), &saved);
  if (env) setenv("SWR_THREADS", savedEnv.c_str(), 1);
}
