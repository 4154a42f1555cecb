// The sky window: scrolling, the splash cycle on a seeded generator, the
// hole mesh's alphas and its limits.
#include "game/fx/TSky.h"
#include "game/fx/LightAndSkyFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GameWindowFixture.h"
#include "FxScriptFixture.h"
#include "core/render/TDraw2d.h"
#include "platform/win32_system.h"

using VK50::TRect;

namespace {

class SkyTest : public GameWindowTest {
 protected:
  TSky* MakeSky() { return Add<TSky>(mScreen, "sky", 0, 0, 100, 60); }
  static int AlphaAt(const TSky* sky, int columns, int column, int row) {
    return static_cast<int>(sky->GetBaseVertices()[static_cast<std::size_t>(row) * columns + column].color >> 24);
  }
};

// Each tick adds speed times dt to the offset: 0.5 × 0.02 = 0.01, and -0.5 × 0.02 = -0.01.
TEST_F(SkyTest, ScrollingAdvancesBySpeedTimesDtAndWrapsKeepingTheSign) {
  TSky* sky = MakeSky();
  sky->SetSpeed(0.5f, -0.5f);
  sky->Modify(0.02f);
  EXPECT_NEAR(sky->GetOffsetX(), 0.01f, 1e-6);
  EXPECT_NEAR(sky->GetOffsetY(), -0.01f, 1e-6);
  // There are 101 more ticks, 102 in all, so the unwrapped offsets are 1.02 and -1.02. They wrap
  // to 0.02 and -0.02, so a negative offset stays negative instead of becoming 0.98.
  for (int i = 1; i < 102; ++i) sky->Modify(0.02f);
  EXPECT_NEAR(sky->GetOffsetX(), 0.02f, 1e-4);
  EXPECT_NEAR(sky->GetOffsetY(), -0.02f, 1e-4);
  // With the animation off, Modify leaves the offset where it was.
  sky->SetAnimActive(false);
  sky->Modify(0.02f);
  EXPECT_NEAR(sky->GetOffsetX(), 0.02f, 1e-4);
}

// SetSkyAnim finds the window by name. A window that is not a sky, or a name that finds nothing,
// changes no flag.
TEST_F(SkyTest, SetSkyAnimSetsTheFlagOfASkyAndLeavesOtherWindowsAlone) {
  TSky* sky = MakeSky();
  SetSkyAnim("sky", false);
  EXPECT_FALSE(sky->IsAnimActive());
  SetSkyAnim("sky", true);
  EXPECT_TRUE(sky->IsAnimActive());
  Add<VK50::TWindow>(mScreen, "plain", 0, 0, 10, 10);
  SetSkyAnim("plain", false);
  SetSkyAnim("missing", false);
  EXPECT_TRUE(sky->IsAnimActive());
}

// Either a splash strength of zero or a frequency of 0.05 keeps the sky out of the splash cycle.
// Over 500 ticks (10 s) the alpha stays 0.3 and no splash is counted.
TEST_F(SkyTest, WithoutSplashOrWithTooLowAFrequencyTheAlphaIsLeftAlone) {
  for (auto [splash, freq] : {std::pair{0.0f, 1.0f}, std::pair{1.0f, 0.05f}}) {
    TSky* sky = MakeSky();
    sky->SetAlpha(0.3f);
    sky->SetSplash(splash, freq);
    for (int i = 0; i < 500; ++i) sky->Modify(0.02f);
    EXPECT_FLOAT_EQ(sky->GetAlpha(), 0.3f) << splash << " " << freq;
    EXPECT_EQ(sky->GetSplashCount(), 0);
  }
}

TEST_F(SkyTest, SplashesFollowTheSeededGeneratorWithALongerPauseAfterEveryThird) {
  TSky* sky = MakeSky();
  sky->SetSplash(1.0f, 1.0f);
  // Seeding before the tick and again after it lets the test replay the draws the tick used, in
  // the same order. Those draws are a target level of 0..1 clamped to 0.5..1, a rise of 0.05..0.10
  // s, and a pause of 0.1..0.6 s.
  crt_srand(7);
  sky->Modify(0.02f);  // the first tick starts a splash at once
  crt_srand(7);
  const float target = std::clamp(static_cast<float>(crt_rand() % 101) / 100, 0.5f, 1.0f);
  const float duration = static_cast<float>(crt_rand() % 6) / 100 + 0.05f;
  const float wait = static_cast<float>(crt_rand() % 51) / 100 + 0.1f;
  EXPECT_FLOAT_EQ(sky->GetSplashDuration(), duration);
  EXPECT_FLOAT_EQ(sky->GetSplashWait(), wait);
  EXPECT_EQ(sky->GetSplashCount(), 1);
  // Halfway up the rise: level = target / 2; alpha = level x 0.7.
  sky->Modify(duration / 2);
  EXPECT_NEAR(sky->GetSplashLevel(), target / 2, 1e-5);
  EXPECT_NEAR(sky->GetAlpha(), target / 2 * 0.7f, 1e-5);
  int starts = 1;
  int longPauses = 0;
  // Any change of the splash count is taken as a new start, for up to 40 s of ticks. A count
  // falling back to zero marks the longer pause. That pause is at least 0.6 and at most 0.1 + 0.5
  // + 0.5 + 2.0 = 3.1. The short pauses stay within 0.1 + 0.5.
  for (int i = 0; i < 2000 && starts < 9; ++i) {
    const int before = sky->GetSplashCount();
    sky->Modify(0.02f);
    if (sky->GetSplashCount() != before) {
      ++starts;
      if (sky->GetSplashCount() == 0) {
        ++longPauses;
        EXPECT_GE(sky->GetSplashWait(), 0.6f);
        EXPECT_LE(sky->GetSplashWait(), 0.1f + 0.5f + 0.5f + 2.0f + 1e-4);
      } else {
        EXPECT_LE(sky->GetSplashWait(), 0.6f + 1e-4);
      }
    }
  }
  // Nine observed starts, three of them resets of the count to zero.
  EXPECT_EQ(starts, 9);
  EXPECT_EQ(longPauses, 3);
}

// The hole {2, 1, 2} is a column, a row and a radius in grid steps. A vertex's alpha is 255 ×
// distance / radius, cut to an integer. The centre gives 0, one step gives 127.5 → 127, and two
// steps or more give 255.
TEST_F(SkyTest, HoleAlphasFallToZeroAtTheCentreAndOverlapsTakeTheLowest) {
  TSky* sky = MakeSky();
  sky->AddHole({2, 1, 2});
  ASSERT_TRUE(sky->BuildMesh(5, 3, TRect(0, 0, 100, 60)));
  EXPECT_EQ(AlphaAt(sky, 5, 2, 1), 0);
  EXPECT_EQ(AlphaAt(sky, 5, 3, 1), 127);
  EXPECT_EQ(AlphaAt(sky, 5, 4, 1), 255);
  EXPECT_EQ(AlphaAt(sky, 5, 0, 0), 255);  // sqrt(5) beyond the radius
  // Vertex 7 is column 2, row 1 of the 5 × 3 grid over 100 × 60. The steps are 100 / 4 = 25 and 60
  // / 2 = 30, so it lies at (50, 30).
  EXPECT_FLOAT_EQ(sky->GetBaseVertices()[7].x, 50);
  EXPECT_FLOAT_EQ(sky->GetBaseVertices()[7].y, 30);
  // The 4 × 2 cells take two triangles of three indices each: 48.
  EXPECT_EQ(sky->GetIndices().size(), 4u * 2u * 6u);
  sky->AddHole({4, 1, 4});  // 2 away from (2, 1): 127 against 0; 1 away from (3, 1): 63 against 127
  ASSERT_TRUE(sky->BuildMesh(5, 3, TRect(0, 0, 100, 60)));
  EXPECT_EQ(AlphaAt(sky, 5, 2, 1), 0);
  EXPECT_EQ(AlphaAt(sky, 5, 3, 1), 63);
  EXPECT_EQ(AlphaAt(sky, 5, 4, 1), 0);
}

// Grids below 2 × 2 are refused without a log line. A 40 × 26 grid needs 1040 vertices, over the
// 1000 limit, so it is logged and leaves no vertices. 40 × 25 is exactly 1000 and builds.
TEST_F(SkyTest, GridsUnderTwoByTwoOrOverTheDrawersLimitBuildNoMesh) {
  TSky* sky = MakeSky();
  sky->AddHole({1, 1, 1});
  EXPECT_FALSE(sky->BuildMesh(1, 5, TRect(0, 0, 100, 60)));
  EXPECT_FALSE(sky->BuildMesh(5, 0, TRect(0, 0, 100, 60)));
  EXPECT_TRUE(mLog.Take().empty());
  EXPECT_FALSE(sky->BuildMesh(40, 26, TRect(0, 0, 100, 60)));
  EXPECT_TRUE(sky->GetBaseVertices().empty());
  EXPECT_TRUE(mLog.Contains("TSky: a 40 x 26 hole mesh is over the drawer's 1000 vertices; drawn as one image"));
  EXPECT_TRUE(sky->BuildMesh(40, 25, TRect(0, 0, 100, 60)));
}

}  // namespace

namespace {

// Drawn: an image whose left half is red and right half blue, scrolled by a
// quarter of its width.
class SkyDrawTest : public FxScriptTest {
 protected:
  // The 40 × 30 image is red in columns 0..19 and blue in columns 20..39, which makes a horizontal
  // scroll visible as a shift of the colour boundary.
  void SetUp() override {
    std::vector<std::uint32_t> pixels(40 * 30);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) pixels[static_cast<std::size_t>(y) * 40 + x] = x < 20 ? 0xFFFF0000u : 0xFF0000FFu;
    StartWith("sky.png", pixels, 40, 30);
    mWindows->script->RegisterWindowType("Sky", &Sky);
  }
  TSky* Make(const std::string& keys) { return TSky::Cast(MakeByScript("Sky", "sky", "image = 'sky.png', " + keys)); }
};

TEST_F(SkyDrawTest, TheImageScrollsWrappedAndTheDrawersSettingsComeBackAfterwards) {
  TSky* sky = Make("speed = 0.25");
  ASSERT_NE(sky, nullptr);
  sky->Modify(1.0f);
  ASSERT_FLOAT_EQ(sky->GetOffsetX(), 0.25f);
  VK50::TDraw2d& drawer = VK50::TDraw2d::GetInstance();
  // SetAddressMode returns the mode it replaces. Setting 0 first and reading the return at the end
  // shows that the sky's draw put the drawer's mode back.
  const int before = drawer.SetAddressMode(0);
  const d3d9test::Pixels frame = DrawFrame([&] {
    drawer.SetRelative(false);
    sky->Draw();
    drawer.DrawImage(TRect(100, 0, 140, 30), sky->GetTexture(), VK50::TColor(1, 1, 1, 1));
  });
  EXPECT_EQ(drawer.SetAddressMode(before), 0);
  // Scrolled by a quarter: red, blue, then red again from the wrapped start.
  EXPECT_EQ(frame.At(5, 15) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(frame.At(25, 15) & 0xFFFFFFu, 0x0000FFu);
  EXPECT_EQ(frame.At(36, 15) & 0xFFFFFFu, 0xFF0000u);
  // The image drawn after it is not scrolled.
  EXPECT_EQ(frame.At(105, 15) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(frame.At(125, 15) & 0xFFFFFFu, 0x0000FFu);
  EXPECT_EQ(frame.At(136, 15) & 0xFFFFFFu, 0x0000FFu);
}

}  // namespace

namespace {

// The vertex at column 1 has alpha 0, so x = 1.9 lands on column 1. The entry 5 and the entry with
// x = 1e300 do not stop a 3 × 2 mesh from building.
TEST_F(SkyDrawTest, HolesFromTheDescriptionBuildTheMeshOverTheWindow) {
  TSky* sky = Make("holes = { {x = 1.9, y = 0, r = 1}, 5, {x = 1e300} }, horzVCount = 3, vertVCount = 2");
  ASSERT_NE(sky, nullptr);
  ASSERT_EQ(sky->GetBaseVertices().size(), 6u);
  EXPECT_EQ(sky->GetBaseVertices()[1].color >> 24, 0u);  // the hole at column 1
  EXPECT_EQ(sky->GetBaseVertices()[0].color >> 24, 255u);
  // Vertex 5 is column 2, row 1, at the far corner of the window.
  EXPECT_FLOAT_EQ(sky->GetBaseVertices()[5].x, 40);  // the window takes the image's size
  EXPECT_FLOAT_EQ(sky->GetBaseVertices()[5].y, 30);
}

}  // namespace
