// The AVX2 (and SSE2) texel fetch gives exactly the scalar samples, for
// ordinary and hostile texel positions alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/swr/BlendAvx2.h"
#include "platform/swr/SampleAvx2.h"
#include "platform/swr/SampleSse2.h"

namespace {

using namespace swr::detail;

// A texture filled with random texels, with the draw context pointing at it and both axes set to
// Clamp. ctx.tex points into px, so a copy of a Texels would still read the first object's buffer.
struct Texels {
  std::vector<uint32_t> px;
  DrawContext ctx;
  // pitch * h words are filled from a seeded mt19937, so the same seed always gives the same
  // texture, including the padding words past the width of each row.
  Texels(int w, int h, int pitch, uint32_t seed) : px(static_cast<size_t>(pitch) * h) {
    std::mt19937 rng(seed);
    for (uint32_t& p : px) p = static_cast<uint32_t>(rng());
    ctx.tex = px.data();
    ctx.texWidth = w;
    ctx.texHeight = h;
    ctx.texPitch = pitch;
    ctx.addressU = ctx.addressV = swr::Address::Clamp;
  }
};

// One span of pixels: pixel i samples at (u0 + udx * i, v0 + vdx * i), the same expression the
// test recomputes for the scalar reference.
struct Span {
  float u0, udx, v0, vdx;
};

// The list starts with hand-picked edge cases, then adds 200 random spans and 300 magnified ones.
std::vector<Span> Spans() {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  std::vector<Span> spans = {
      {0.5f, 1.0f, 0.5f, 0.0f},          // texel centres: zero weights
      {0.0f, 0.5f, 0.0f, 0.25f},         // exact halves and quarters
      {-3.7f, 0.37f, 9.1f, -0.61f},      // off both edges
      {0.498046875f, 0.001953125f, 1.5f, 0.0f},  // weights rounding to 256
      {nan, 1.0f, 2.0f, nan},
      {inf, -inf, -inf, 0.0f},
      {5e6f, 1e6f, -5e6f, 3.0f},         // beyond the safe range
      {1.25f, -0.9f, 2.75f, 0.33f},
  };
  // The fixed seed makes every call to Spans() return the identical list, so each size and mode
  // sees the same spans.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-20.0f, 40.0f), step(-2.0f, 2.0f);
  for (int i = 0; i < 200; ++i) spans.push_back({pos(rng), step(rng), pos(rng), step(rng)});
  // Magnified spans, whose groups of eight read a few neighbouring texels
  // (one, two or three rows), across every edge of the texture.
  std::uniform_real_distribution<float> across(-1.2f, 1.2f), down(-0.3f, 0.3f);
  // v starts are halved into the range -10..20. Every fourth magnified span (i % 4 == 0) has vdx
  // 0, so it stays on one row.
  for (int i = 0; i < 300; ++i) spans.push_back({pos(rng), across(rng), pos(rng) * 0.5f, i % 4 ? down(rng) : 0.0f});
  return spans;
}

TEST(SwrSampleAvx2, SpansMatchTheScalarSamples) {
  const bool avx2 = HasAvx2();
  // 37 pixels: the SSE2 path returns 36, nine whole groups of four, so only the first 36 of its
  // results are compared.
  const int n = 37;
  for (const auto& size : {std::pair{1, 1}, std::pair{13, 9}, std::pair{64, 3}, std::pair{9, 2}, std::pair{40, 21}})
    for (swr::Address mode : {swr::Address::Clamp, swr::Address::Wrap, swr::Address::Mirror}) {
      // The pitch is three texels wider than the width, so rows are not packed end to end.
      Texels t(size.first, size.second, size.first + 3, 11);
      t.ctx.addressU = mode;
      // Mirror is exercised on u only; v is clamped whenever u mirrors.
      t.ctx.addressV = mode == swr::Address::Mirror ? swr::Address::Clamp : mode;
      for (const Span& s : Spans()) {
        uint32_t point[n], linear[n], linearSse2[n];
        ASSERT_EQ(SampleLinearSse2(t.ctx, s.u0, s.udx, s.v0, s.vdx, linearSse2, n), 36);
        if (avx2) {
          // Whole groups and the last, partial one.
          ASSERT_EQ(SamplePointAvx2(t.ctx, s.u0, s.udx, s.v0, s.vdx, point, n), n);
          ASSERT_EQ(SampleLinearAvx2(t.ctx, s.u0, s.udx, s.v0, s.vdx, linear, n), n);
        }
        for (int i = 0; i < n; ++i) {
          // The reference coordinate is computed in float with the same multiply and add, because
          // the comparison is bit-exact.
          const float fi = static_cast<float>(i);
          const float tu = s.u0 + s.udx * fi, tv = s.v0 + s.vdx * fi;
          if (i < 36) {
            ASSERT_EQ(linearSse2[i], SampleLinear(t.ctx, tu, tv)) << "SSE2 linear at " << tu << "," << tv;
          }
          if (!avx2) continue;
          ASSERT_EQ(point[i], SamplePoint(t.ctx, tu, tv)) << "point at " << tu << "," << tv;
          ASSERT_EQ(linear[i], SampleLinear(t.ctx, tu, tv)) << "linear at " << tu << "," << tv;
        }
      }
    }
}

TEST(SwrSampleAvx2, ColumnsMatchTheScalarBilerp) {
  const bool avx2 = HasAvx2();
  std::mt19937 rng(5);
  // With 45 columns, the SSE2 path returns 44 (a multiple of four) and the AVX2 paths return 40 (a
  // multiple of eight). Each is checked only over the columns it reports.
  const int n = 45, width = 30;
  std::vector<uint32_t> rowA(width), rowB(width);
  std::vector<int> colA(n), colB(n);
  std::vector<uint32_t> colW(n), out(n);
  for (int round = 0; round < 100; ++round) {
    for (int k = 0; k < width; ++k) {
      rowA[k] = static_cast<uint32_t>(rng());
      // Saturated channels find any carry between lanes.
      rowB[k] = round % 5 == 0 ? 0xffffffffu : static_cast<uint32_t>(rng());
    }
    // Odd rounds: magnified columns counting up from anywhere, clamped at
    // the edges, as a scaled rectangle gives them.
    const int start = static_cast<int>(rng() % width) - 8, step = 64 + static_cast<int>(rng() % 240);
    for (int k = 0; k < n; ++k) {
      // Integer division steps left by one texel every 256 units of k * step. For example, start
      // -3 and step 128 give left -3 at k 0, which clamps to colA 0 and colB 0, and left 0 at k 7,
      // giving colA 0 and colB 1.
      const int left = start + k * step / 256;
      colA[k] = round % 2 ? std::clamp(left, 0, width - 1) : static_cast<int>(rng() % width);
      colB[k] = round % 2 ? std::clamp(left + 1, 0, width - 1) : static_cast<int>(rng() % width);
      // Every seventh round alternates the weights between 0 and 255, the two ends of the weight
      // range.
      colW[k] = round % 7 == 0 ? 255u * (k & 1) : static_cast<uint32_t>(rng() % 256);
    }
    // The vertical weight cycles through 0, 255 and a random value by round.
    const uint32_t wy = round % 3 == 0 ? 0u : round % 3 == 1 ? 255u : static_cast<uint32_t>(rng() % 256);
    std::vector<uint32_t> sse2(n);
    ASSERT_EQ(BilerpColumnsSse2(rowA.data(), rowB.data(), colA.data(), colB.data(), colW.data(), wy, sse2.data(), n),
              44);
    for (int k = 0; k < 44; ++k)
      ASSERT_EQ(sse2[k], Bilerp(rowA[colA[k]], rowA[colB[k]], rowB[colA[k]], rowB[colB[k]], colW[k], wy));
    if (!avx2) continue;
    ASSERT_EQ(BilerpColumnsAvx2(rowA.data(), rowB.data(), colA.data(), colB.data(), colW.data(), wy, out.data(), n),
              40);
    for (int k = 0; k < 40; ++k)
      ASSERT_EQ(out[k], Bilerp(rowA[colA[k]], rowA[colB[k]], rowB[colA[k]], rowB[colB[k]], colW[k], wy))
          << "round " << round << " column " << k;
    // The same rows blended across first, then down.
    std::vector<uint64_t> acrossA(n), acrossB(n);
    std::vector<uint32_t> twoSteps(n);
    // The two-step path blends each row across into 64-bit intermediates and then blends the pair
    // down. It must match the one-step AVX2 output exactly.
    ASSERT_EQ(BlendTexelRowAvx2(rowA.data(), width, colA.data(), colB.data(), colW.data(), acrossA.data(), n), 40);
    ASSERT_EQ(BlendTexelRowAvx2(rowB.data(), width, colA.data(), colB.data(), colW.data(), acrossB.data(), n), 40);
    ASSERT_EQ(BlendRowPairAvx2(acrossA.data(), acrossB.data(), wy, twoSteps.data(), n), 40);
    for (int k = 0; k < 40; ++k) ASSERT_EQ(twoSteps[k], out[k]) << "round " << round << " column " << k;
  }
}

// The interpolated diffuse colour and the per-pixel modulate of the
// textured, coloured spans.
TEST(SwrSampleAvx2, DiffuseAndModulateMatchTheScalarLoop) {
  if (!HasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Channel starts and steps: rounding halves, both ends of the range, far
  // and undefined values.
  std::vector<std::pair<float, float>> channels = {
      {0.5f, 1.0f},   {254.5f, 0.125f}, {-3.0f, 0.75f}, {255.0f, -0.5f}, {300.0f, -20.0f}, {3e9f, -1e9f},
      {nan, 1.0f},    {0.0f, nan},      {inf, -1.0f},   {-inf, 2.0f},    {127.49f, 0.01f}, {0.4999f, 0.0f},
  };
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> level(-40.0f, 300.0f), slope(-9.0f, 9.0f);
  for (int i = 0; i < 200; ++i) channels.push_back({level(rng), slope(rng)});
  // The diffuse span returns all 29 pixels, while the modulate step returns 24, three groups of
  // eight, so only those 24 are compared.
  const int n = 29;
  for (size_t k = 0; k < channels.size(); ++k) {
    float start[4], step[4];
    for (int ch = 0; ch < 4; ++ch) {
      // Offsets of 5 and 7 per channel give the four channels of one case different starts and
      // steps from the same list.
      start[ch] = channels[(k + static_cast<size_t>(ch) * 5) % channels.size()].first;
      step[ch] = channels[(k + static_cast<size_t>(ch) * 7) % channels.size()].second;
    }
    uint32_t diffuse[n];
    ASSERT_EQ(DiffuseSpanAvx2(start, step, diffuse, n), n);
    for (int i = 0; i < n; ++i) {
      const float fi = static_cast<float>(i);
      uint32_t c[4];
      for (int ch = 0; ch < 4; ++ch) c[ch] = ToChannel(start[ch] + step[ch] * fi);
      ASSERT_EQ(diffuse[i], Pack(c[0], c[1], c[2], c[3])) << "case " << k << " pixel " << i;
    }
    uint32_t texels[n], out[n];
    // Every fourth case uses all-white texels, so the modulate result shows the diffuse channels
    // unchanged by the texel side.
    for (uint32_t& t : texels) t = k % 4 == 0 ? 0xffffffffu : static_cast<uint32_t>(rng());
    ASSERT_EQ(ModulatePairsAvx2(out, texels, diffuse, n), 24);
    for (int i = 0; i < 24; ++i) ASSERT_EQ(out[i], MulColor(texels[i], diffuse[i])) << "case " << k << " pixel " << i;
  }
}

TEST(SwrSampleAvx2, TexelColumnsMatchTheScalarSplit) {
  if (!HasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float u;
    double xa, step;
    int x0;
  };
  std::vector<Case> cases = {{0.0f, 0.5, 1.0, 0},     {0.0f, -0.5, 1.0, 0},   {0.5f, 0.5, 0.25, 0},     {0.25f, 3.7, 0.8, 2},   {-1.5f, -20.25, 1.25, -20},
                             {nan, 0.0, 1.0, 0},      {3e6f, 0.0, 9e5, 5},    {0.5f, 1.0, -0.37, 7},
                             {0.1f, 0.0, 1.0 / 3, 0}, {0.0f, 0.5, 256.0, 1}};
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> any(-50.0, 50.0), step(-3.0, 3.0);
  for (int i = 0; i < 300; ++i)
    cases.push_back({static_cast<float>(any(rng) / 10), any(rng), step(rng), static_cast<int>(any(rng))});
  // 27 columns are requested and 24, three groups of eight, are returned. The facts and the values
  // are checked over those 24.
  const int n = 27;
  // Textures one and two texels wide too: a bilinear pair never fits inside
  // the first.
  for (const int width : {40, 2, 1}) {
    for (const Case& k : cases)
      for (bool linear : {false, true}) {
        int colA[n], colB[n];
        uint32_t colW[n];
        ColumnFacts facts;
        ASSERT_EQ(
            TexelColumnsAvx2(double{k.u} * width, k.xa, k.step, k.x0, linear, width, colA, colB, colW, n, facts),
            24);
        // The three facts are recomputed from the returned columns and must agree with what
        // TexelColumnsAvx2 reported.
        bool inside = true, whole = true, contiguous = true;
        for (int c = 0; c < 24; ++c) {
          // With linear filtering the right column colB must also lie below the width, so a
          // one-texel texture is never inside.
          inside = inside && colA[c] >= 0 && colA[c] < width && (!linear || colB[c] < width);
          whole = whole && colW[c] == 0;
          contiguous = contiguous && colA[c] == colA[0] + c;
        }
        EXPECT_EQ(facts.inside, inside) << "width " << width;
        EXPECT_EQ(facts.whole, whole);
        EXPECT_EQ(facts.contiguous, contiguous);
        for (int c = 0; c < 24; ++c) {
          // The expected coordinate is u * width + (x0 + c - xa) * step, computed in double and
          // rounded to float. For example, the first case (u 0, xa 0.5, step 1, x0 0) gives -0.5,
          // 0.5, 1.5 and so on.
          const float tu = static_cast<float>(double{k.u} * width + (k.x0 + c - k.xa) * k.step);
          if (linear) {
            int i0;
            uint32_t w;
            // LinearSplit yields the left texel and its weight. The right column is expected at i0
            // + 1 with no clamping.
            LinearSplit(tu, i0, w);
            ASSERT_EQ(colA[c], i0) << tu;
            ASSERT_EQ(colB[c], i0 + 1) << tu;
            ASSERT_EQ(colW[c], w) << tu;
          } else {
            // Point sampling expects the floor of the coordinate after SafeCoord.
            ASSERT_EQ(colA[c], FloorInt(SafeCoord(tu))) << tu;
          }
        }
      }
  }
}

}  // namespace
