// Textured triangles with a colour per vertex and no perspective: every
// pixel gets the texture stage of its texel and its interpolated colour, and
// the alpha test, exactly as the per-pixel rule gives them.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/swr/Raster.h"

namespace {

using namespace swr::detail;

constexpr uint32_t kBackground = 0x00123456u;  // alpha 0: no live pixel has it

struct Stage {
  const char* name;
  Source color, alpha;
};

TEST(SwrColouredSpans, ColoursStageAndAlphaTestMatchThePerPixelRule) {
  constexpr int kW = 80, kH = 70, kPitch = kW + 3, kTex = 64, kTexPitch = kTex + 5;
  std::vector<uint32_t> tex(static_cast<size_t>(kTexPitch) * kTex);
  std::mt19937 rng(21);
  for (uint32_t& t : tex) t = static_cast<uint32_t>(rng()) | (rng() % 4 == 0 ? 0xff000000u : 0u);
  // Channel values chosen so every interpolated value is exact in float
  // (steps of a 64-pixel triangle are multiples of 2^-7): the expected
  // colours do not depend on where a run of pixels starts. They cross 0 and
  // 255 and land on halves.
  ScreenVertex v0{0, 0, 0.5f, 1, 0.5f, 254.5f, 30, 255, 0, 0};
  ScreenVertex v1{kTex, 0, 0.5f, 1, 250.5f, -20, 300, 0, 1, 0};
  ScreenVertex v2{0, kTex, 0.5f, 1, 64, 100.25f, 1, 128, 0, 1};
  const Stage stages[] = {{"modulate", Source::Modulate, Source::Modulate},
                          {"diffuse colour, texture alpha", Source::Diffuse, Source::Texture},
                          {"texture colour, modulated alpha", Source::Texture, Source::Modulate}};
  for (const Stage& stage : stages)
    for (bool alphaTest : {false, true}) {
      std::vector<uint32_t> target(static_cast<size_t>(kPitch) * kH, kBackground);
      Scratch scratch;
      DrawContext c;
      c.scratch = &scratch;
      c.color = target.data();
      c.colorPitch = kPitch;
      c.clipRight = kW;
      c.clipBottom = kH;
      c.textured = true;
      c.tex = tex.data();
      c.texWidth = c.texHeight = kTex;
      c.texPitch = kTexPitch;
      c.addressU = c.addressV = swr::Address::Clamp;
      c.colorSource = stage.color;
      c.alphaSource = stage.alpha;
      c.alphaTest = alphaTest;
      c.alphaFunc = swr::Compare::GreaterEqual;
      c.alphaRef = 100;
      DrawTriangle(c, v0, v1, v2);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          uint32_t expected = kBackground;
          // Top and left edges in, the long edge out.
          if (x + y < kTex) {
            auto channel = [&](float a, float b, float d) {
              return ToChannel(static_cast<float>(a + (b - a) * x / kTex + (d - a) * y / kTex));
            };
            const uint32_t diffuse = Pack(channel(v0.a, v1.a, v2.a), channel(v0.r, v1.r, v2.r),
                                          channel(v0.g, v1.g, v2.g), channel(v0.b, v1.b, v2.b));
            const uint32_t color = StageOutput(c, diffuse, tex[static_cast<size_t>(y) * kTexPitch + x]);
            if (!alphaTest || (color >> 24) >= 100) expected = color;
          }
          ASSERT_EQ(target[static_cast<size_t>(y) * kPitch + x], expected)
              << stage.name << ", alpha test " << alphaTest << ", pixel " << x << "," << y;
        }
    }
}

}  // namespace
