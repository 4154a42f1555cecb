// Blending, alpha test and colour write mask on tiny targets.
#include <gtest/gtest.h>

#include <random>

#include "platform/swr/Raster.h"
#include "tests/platform/swr/Canvas.h"

using swr::Blend;
using swr::BlendOp;
using swrtest::Canvas;

namespace {

struct Mode {
  Blend src, dst;
  bool separate;
  Blend srcAlpha, dstAlpha;
  BlendOp op;
};

// The engine's seven blend modes.
const Mode kModes[7] = {
    {Blend::SrcAlpha, Blend::InvSrcAlpha, false, Blend::One, Blend::Zero, BlendOp::Add},
    {Blend::SrcAlpha, Blend::InvSrcAlpha, true, Blend::Zero, Blend::One, BlendOp::Add},
    {Blend::SrcAlpha, Blend::One, false, Blend::One, Blend::Zero, BlendOp::Add},
    {Blend::One, Blend::One, false, Blend::One, Blend::Zero, BlendOp::Subtract},
    {Blend::DestColor, Blend::Zero, false, Blend::One, Blend::Zero, BlendOp::Add},
    {Blend::One, Blend::Zero, false, Blend::One, Blend::Zero, BlendOp::Add},
    {Blend::SrcAlpha, Blend::InvSrcAlpha, true, Blend::One, Blend::One, BlendOp::Add},
};

void Apply(swr::RenderState& s, const Mode& m) {
  s.alphaBlend = true;
  s.srcBlend = m.src;
  s.dstBlend = m.dst;
  s.separateAlpha = m.separate;
  s.srcBlendAlpha = m.srcAlpha;
  s.dstBlendAlpha = m.dstAlpha;
  s.blendOp = m.op;
  s.blendOpAlpha = BlendOp::Add;
}

const uint32_t kPairs[4][2] = {
    {0x80FF4020u, 0xFF102030u}, {0xFF336699u, 0x80C0C0C0u}, {0x40FFFFFFu, 0x20808080u}, {0x00FF0000u, 0xFF00FF00u}};

// Exact results, rounded to nearest: (s * fs op d * fd) / 255.
const uint32_t kExpected[7][4] = {
    {0xBF883028u, 0xFF336699u, 0x28A0A0A0u, 0xFF00FF00u}, {0xFF883028u, 0x80336699u, 0x20A0A0A0u, 0xFF00FF00u},
    {0xFF904040u, 0xFFF3FFFFu, 0x30C0C0C0u, 0xFF00FF00u}, {0x00EF2000u, 0x7F000000u, 0x207F7F7Fu, 0x00FF0000u},
    {0x80100806u, 0x80264D73u, 0x08808080u, 0x00000000u}, {0x80FF4020u, 0xFF336699u, 0x40FFFFFFu, 0x00FF0000u},
    {0xFF883028u, 0xFF336699u, 0x60A0A0A0u, 0xFF00FF00u},
};

}  // namespace

// Every mode on every pair, through the rectangle path and through the
// general triangle path. A 13-pixel row runs the eight-, four- and
// one-pixel loops of the blender.
TEST(SwrBlend, EngineModesOnKnownPairs) {
  constexpr int kRow = 13;
  for (int mode = 0; mode < 7; ++mode)
    for (int p = 0; p < 4; ++p)
      for (bool strip : {false, true}) {
        Canvas c(kRow + 1, 2, kPairs[p][1]);
        Apply(c.r.State(), kModes[mode]);
        if (strip) c.QuadStrip(0, 0, kRow, 2, kPairs[p][0]);
        else c.Quad(0, 0, kRow, 2, kPairs[p][0]);
        for (int y = 0; y < 2; ++y)
          for (int x = 0; x < kRow; ++x)
            ASSERT_EQ(c.At(x, y), kExpected[mode][p])
                << "mode " << mode << " pair " << p << (strip ? " strip" : " list") << " at " << x << "," << y;
        EXPECT_EQ(c.At(kRow, 0), kPairs[p][1]);
      }
}

// Other factors and ops the device may send.
TEST(SwrBlend, RemainingFactorsAndOps) {
  struct Case {
    Blend src, dst;
    BlendOp op;
    uint32_t s, d, expected;
  } cases[] = {
      {Blend::One, Blend::One, BlendOp::RevSubtract, 0x20304050u, 0x80FF1060u, 0x60CF0010u},
      {Blend::One, Blend::One, BlendOp::Min, 0x20304050u, 0x80FF1060u, 0x20301050u},
      {Blend::One, Blend::One, BlendOp::Max, 0x20304050u, 0x80FF1060u, 0x80FF4060u},
      {Blend::One, Blend::One, BlendOp::Add, 0x90A0B0C0u, 0x90A0B0C0u, 0xFFFFFFFFu},
      {Blend::InvDestColor, Blend::Zero, BlendOp::Add, 0xFFFFFFFFu, 0x00FF8000u, 0xFF007FFFu},
      {Blend::Zero, Blend::SrcColor, BlendOp::Add, 0x80808080u, 0xFFFFFFFFu, 0x80808080u},
      {Blend::DestAlpha, Blend::InvDestAlpha, BlendOp::Add, 0xFFFF0000u, 0x000000FFu, 0x000000FFu},
  };
  for (const Case& k : cases) {
    Canvas c(4, 1, k.d);
    swr::RenderState& s = c.r.State();
    s.alphaBlend = true;
    s.srcBlend = k.src;
    s.dstBlend = k.dst;
    s.blendOp = k.op;
    c.Quad(0, 0, 4, 1, k.s);
    EXPECT_EQ(c.At(0, 0), k.expected) << std::hex << k.s << " on " << k.d;
  }
}

TEST(SwrBlend, AlphaTestThreshold) {
  struct Case {
    uint8_t ref;
    uint32_t alpha;
    bool drawn;
  } cases[] = {{1, 0, false}, {1, 1, true}, {1, 255, true}, {128, 127, false}, {128, 128, true}, {0, 0, true}};
  for (const Case& k : cases)
    for (bool strip : {false, true}) {
      Canvas c(4, 1, 0xFF0000FFu);
      swr::RenderState& s = c.r.State();
      s.alphaTest = true;
      s.alphaFunc = swr::Compare::GreaterEqual;
      s.alphaRef = k.ref;
      // Opaque copy makes every surviving pixel visible, whatever its alpha.
      Apply(s, kModes[5]);
      s.zEnable = true;
      s.zWrite = true;
      const uint32_t color = k.alpha << 24 | 0x00FF00u;
      if (strip) c.QuadStrip(0, 0, 4, 1, color);
      else c.Quad(0, 0, 4, 1, color);
      EXPECT_EQ(c.At(2, 0), k.drawn ? color : 0xFF0000FFu) << int(k.ref) << " " << k.alpha;
      // A pixel removed by the alpha test writes no depth either.
      EXPECT_EQ(c.DepthAt(2, 0), k.drawn ? 0.1f : 1.0f);
    }
}

TEST(SwrBlend, ColorWriteMask) {
  struct Case {
    uint8_t mask;
    uint32_t expected;
  } cases[] = {{swr::WriteAll, 0x11223344u},
               {swr::WriteAlpha, 0x11BBCCDDu},
               {swr::WriteRed | swr::WriteGreen | swr::WriteBlue, 0xAA223344u},
               {0, 0xAABBCCDDu},
               {swr::WriteGreen, 0xAABB33DDu}};
  for (const Case& k : cases)
    for (int mode : {0, 5}) {
      Canvas c(13, 1, 0xAABBCCDDu);
      Apply(c.r.State(), kModes[mode]);
      c.r.State().colorWriteMask = k.mask;
      // Alpha 0x11 blended by mode 0 would change the colour: use an opaque
      // source there and compare the mask only.
      const uint32_t src = mode == 0 ? 0xFF223344u : 0x11223344u;
      c.Quad(0, 0, 13, 1, src);
      uint32_t expected = k.expected;
      if (mode == 0 && (k.mask & swr::WriteAlpha)) expected = (expected & 0x00FFFFFFu) | 0xFF000000u;
      for (int x = 0; x < 13; ++x) EXPECT_EQ(c.At(x, 0), expected) << int(k.mask) << " mode " << mode;
    }
}

// Blending turned off writes the stage output as it is.
TEST(SwrBlend, BlendingOffCopies) {
  Canvas c(4, 4, 0xFFFFFFFFu);
  c.r.State().alphaBlend = false;
  c.r.State().srcBlend = Blend::SrcAlpha;  // ignored while blending is off
  c.QuadStrip(1, 1, 3, 3, 0x10203040u);
  EXPECT_EQ(c.At(1, 1), 0x10203040u);
  EXPECT_EQ(c.At(2, 2), 0x10203040u);
  EXPECT_EQ(c.At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(c.At(3, 3), 0xFFFFFFFFu);
}

// The wide modulate loops (AVX2, SSE2, then scalar for the tail) agree with
// the one-pixel product everywhere, extremes included.
TEST(SwrBlend, ModulateSpanMatchesThePixelProduct) {
  std::mt19937 rng(17);
  uint32_t src[37], out[37];
  for (uint32_t color : {0xffffffffu, 0x00000000u, 0x80ff7f01u, 0x12345678u}) {
    for (int i = 0; i < 37; ++i) src[i] = i % 9 == 0 ? 0xffffffffu : i % 9 == 1 ? 0u : static_cast<uint32_t>(rng());
    swr::detail::ModulateSpan(out, src, color, 37);
    for (int i = 0; i < 37; ++i) ASSERT_EQ(out[i], swr::detail::MulColor(src[i], color)) << i;
  }
}
