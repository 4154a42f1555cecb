// The water window: the mesh's layout and index order, the steady wave, the
// ripples' front, decay and clamp, presses and "WaterAddWave", and the
// animation's pause under a hidden parent.
#include "game/fx/TWater.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GameWindowFixture.h"
#include "FxScriptFixture.h"
#include "game/session/TGame.h"

using VK50::TRect;

namespace {

class WaterTest : public GameWindowTest {
 protected:
  // The window always spans 1024 × 768. The mesh covers only the image rectangle given.
  TWater* MakeWater(const TRect& image, int columns, int rows) {
    TWater* water = Add<TWater>(mScreen, "water", 0, 0, 1024, 768);
    water->BuildMesh(image, columns, rows);
    return water;
  }
  // Vertices are stored row by row, GetColumns to a row.
  static float Y(const TWater* water, int column, int row) {
    return water->GetVertices()[static_cast<std::size_t>(row) * water->GetColumns() + column].y;
  }
  static float X(const TWater* water, int column, int row) {
    return water->GetVertices()[static_cast<std::size_t>(row) * water->GetColumns() + column].x;
  }
};

// Ten vertices across 90 pixels are 90 / 9 = 10 apart. Cell (c, r) starts at index (r × 9 + c) × 6
// with a = r × 10 + c and b = a + 10. Its triangles are a, a+1, b and b, a+1, b+1.
TEST_F(WaterTest, TheMeshIsAGridOfVerticesWithTwoTrianglesPerCell) {
  TWater* water = MakeWater(TRect(100, 50, 190, 140), 10, 10);
  ASSERT_EQ(water->GetVertices().size(), 100u);
  ASSERT_EQ(water->GetIndices().size(), 9u * 9u * 6u);
  const auto& v = water->GetVertices();
  EXPECT_FLOAT_EQ(v[0].x, 100);
  EXPECT_FLOAT_EQ(v[0].y, 50);
  EXPECT_FLOAT_EQ(v[1].x, 110);
  EXPECT_FLOAT_EQ(v[10].y, 60);
  EXPECT_NEAR(v[99].x, 190, 1e-3);
  EXPECT_NEAR(v[99].u, 1, 1e-5);
  EXPECT_NEAR(v[99].v, 1, 1e-5);
  EXPECT_EQ(v[55].color, 0xFFFFFFFFu);
  // Cell (column 2, row 3): a = 32, b = 42.
  const std::size_t cell = (3 * 9 + 2) * 6;
  const std::uint16_t expected[] = {32, 33, 42, 42, 33, 43};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(water->GetIndices()[cell + i], expected[i]) << i;
}

// Counts below ten are raised to ten, so the x step is 100 / 9. A 300 × 300 grid (90000 vertices)
// is cut so that every index fits in 16 bits and points at an existing vertex.
TEST_F(WaterTest, GridCountsAreRaisedToTenAndKeptWithinSixteenBitIndices) {
  TWater* water = MakeWater(TRect(0, 0, 100, 100), 4, 3);
  EXPECT_EQ(water->GetColumns(), 10);
  EXPECT_EQ(water->GetRows(), 10);
  EXPECT_NEAR(water->GetVertices()[1].x, 100.0f / 9, 1e-4);
  water->BuildMesh(TRect(0, 0, 1000, 1000), 300, 300);
  EXPECT_LE(water->GetVertices().size(), 65536u);
  for (std::uint16_t index : water->GetIndices()) ASSERT_LT(index, water->GetVertices().size());
}

// The x sway is sin(phase) × amplitudeX × a factor that runs from ampFactorXMin at column 0 to
// ampFactorXMax at column 9. The y sway uses the row in the same way. Column 3 gives 3/9, and row
// 3 gives 1 + 2 × 3/9.
TEST_F(WaterTest, TheSteadyWaveInterpolatesItsAmplitudeFactorsAcrossColumnsAndRows) {
  TWater* water = MakeWater(TRect(0, 0, 90, 90), 10, 10);
  TWater::TWaveSettings& s = water->GetSettings();
  s.phaseShiftX = s.phaseShiftY = 0;
  s.amplitudeX = 4;
  s.amplitudeY = 2;
  s.ampFactorXMin = 0;
  s.ampFactorXMax = 1;
  s.ampFactorYMin = 1;
  s.ampFactorYMax = 3;
  water->Animate(0.1f);  // phase 0.5
  const float sway = std::sin(0.5f);
  EXPECT_FLOAT_EQ(X(water, 0, 0), 0);  // factor 0 at the left column
  EXPECT_NEAR(X(water, 9, 0), 90 + sway * 4, 1e-4);
  EXPECT_NEAR(Y(water, 9, 9), 90 + sway * 2 * 3, 1e-4);
  EXPECT_NEAR(X(water, 3, 0), 30 + sway * 4 * (3.0f / 9), 1e-4);
  EXPECT_NEAR(Y(water, 9, 3), 30 + sway * 2 * (1 + 2 * 3.0f / 9), 1e-4);
}

// With rippleActive off, the unreached vertex (0, 1) stays exactly at 10, so only the ripple moves
// vertices. Age grows by a tenth of dt from 0.01: 0.01 + 0.09 / 10 = 0.019, then + 0.1 = 0.119. At
// distance d the lift is sin(100·age − 2πd / wavelength) × amplitude × (1 − age) × (1 − d /
// radius).
TEST_F(WaterTest, ARippleLiftsOnlyVerticesItsFrontHasReachedAndFadesToItsRadius) {
  TWater* water = MakeWater(TRect(0, 0, 900, 90), 10, 10);  // vertices every 100 x 10 pixels
  TWater::TWaveSettings& s = water->GetSettings();
  s.rippleActive = false;
  s.waveAmplitude = 10;
  s.waveLenght = 15;
  s.waveDecayRadius = 60;
  ASSERT_TRUE(water->AddRipple(0, 0));
  water->Animate(0.09f);  // age 0.019: t = 1.9, front 5.97 pixels
  EXPECT_FLOAT_EQ(Y(water, 0, 1), 10);  // 10 pixels away: not reached yet
  const float t = 1.9f;
  EXPECT_NEAR(Y(water, 0, 0), std::sin(t) * 10 * (1 - 0.019f), 1e-3);
  water->Animate(1.0f);  // age 0.119: front 37.4 pixels
  const float age = 0.119f;
  const float d = 30;
  EXPECT_NEAR(Y(water, 0, 3), 30 + std::sin(age * 100 - d * 6.283f / 15) * 10 * (1 - age) * (1 - d / 60), 1e-2);
  EXPECT_FLOAT_EQ(Y(water, 0, 4), 40);  // beyond the front
  EXPECT_FLOAT_EQ(Y(water, 1, 0), 0);   // 50 pixels (100 horizontal, counted half): beyond the front
}

// Twenty ripples at the centre would lift it far more than 10. The sum is clamped to the
// amplitude.
TEST_F(WaterTest, SummedRipplesAreClampedToTheAmplitude) {
  TWater* water = MakeWater(TRect(0, 0, 90, 90), 10, 10);
  TWater::TWaveSettings& s = water->GetSettings();
  s.rippleActive = false;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(water->AddRipple(0, 0));
  water->Animate(0.057f);  // t = 1.57: every ripple near its crest at the centre
  EXPECT_FLOAT_EQ(Y(water, 0, 0), 10);
}

// Starting at 0.01, age reaches 0.99 after 9.8 s and passes 1 after 0.2 s more. The ripple is then
// dropped and the vertex is back at rest.
TEST_F(WaterTest, RipplesAgeOutAfterAlmostTenSeconds) {
  TWater* water = MakeWater(TRect(0, 0, 90, 90), 10, 10);
  water->AddRipple(0, 0);
  water->Animate(9.8f);
  EXPECT_EQ(water->GetRippleCount(), 1);
  water->Animate(0.2f);
  EXPECT_EQ(water->GetRippleCount(), 0);
  EXPECT_FLOAT_EQ(Y(water, 0, 0), 0);
}

// With waves off a press starts nothing. The area includes its left and top edges but not its
// right and bottom ones. A 21st ripple is not added, and OnMouseDown answers false even when a
// ripple starts.
TEST_F(WaterTest, PressesStartRipplesOnlyInsideTheWaveAreaAndAtMostTwenty) {
  TWater* water = MakeWater(TRect(0, 0, 90, 90), 10, 10);
  TWater::TWaveSettings& s = water->GetSettings();
  EXPECT_FALSE(water->OnMouseDown({5, 5}));
  EXPECT_EQ(water->GetRippleCount(), 0);  // waves off
  s.waves = true;
  s.waveArea = TRect(10, 20, 110, 120);
  for (VK50::TPoint outside : {VK50::TPoint{9, 50}, VK50::TPoint{110, 50}, VK50::TPoint{50, 19}, VK50::TPoint{50, 120}})
    water->OnMouseDown(outside);
  EXPECT_EQ(water->GetRippleCount(), 0);
  for (int i = 0; i < 21; ++i) EXPECT_FALSE(water->OnMouseDown({10, 20}));
  EXPECT_EQ(water->GetRippleCount(), 20);
  EXPECT_EQ(water->GetRipple(0).x, 10);
  EXPECT_FLOAT_EQ(water->GetRipple(0).age, 0.01f);
}

// A wavelength of zero or a negative radius makes AddRipple answer false and keep nothing.
TEST_F(WaterTest, AWavelengthOrRadiusOfZeroStartsNoRipple) {
  TWater* water = MakeWater(TRect(0, 0, 90, 90), 10, 10);
  water->GetSettings().waveLenght = 0;
  EXPECT_FALSE(water->AddRipple(1, 1));
  water->GetSettings().waveLenght = 15;
  water->GetSettings().waveDecayRadius = -1;
  EXPECT_FALSE(water->AddRipple(1, 1));
  EXPECT_EQ(water->GetRippleCount(), 0);
}

// The coordinates are cut toward zero (2000.7 → 2000, -5.5 → -5) and are neither area-tested nor
// range-checked. An unknown name, or a window that is not water, adds nothing.
TEST_F(WaterTest, WaterAddWaveFindsTheWindowByName) {
  TWater* water = MakeWater(TRect(0, 0, 90, 90), 10, 10);
  RegisterWaterFunctions(Lua());
  RunLua("WaterAddWave('water', 2000.7, -5.5)");  // no area test
  ASSERT_EQ(water->GetRippleCount(), 1);
  EXPECT_EQ(water->GetRipple(0).x, 2000);
  EXPECT_EQ(water->GetRipple(0).y, -5);
  RunLua("WaterAddWave('nothing', 1, 1) WaterAddWave('screen', 1, 1)");
  EXPECT_EQ(water->GetRippleCount(), 1);
}

// While the parent is hidden, Update does not carry the alpha into the vertex colours. Once it is
// shown, 0.5 × 255 = 127.5 is cut to 127.
TEST_F(WaterTest, NoAnimationUnderAHiddenParent) {
  VK50::TWindow* parent = Add<VK50::TWindow>(mScreen, "parent", 0, 0, 1024, 768);
  TWater* water = Add<TWater>(parent, "water", 0, 0, 1024, 768);
  water->BuildMesh(TRect(0, 0, 90, 90), 10, 10);
  water->SetAlpha(0.5f);
  parent->SetFlag(VK50::kWindowVisible, false);
  water->Update();
  EXPECT_EQ(water->GetVertices()[0].color >> 24, 255u);
  parent->SetFlag(VK50::kWindowVisible, true);
  water->Update();
  EXPECT_EQ(water->GetVertices()[0].color >> 24, 127u);
}

}  // namespace

namespace {

// Made by the description: the keys read with a game and an image.
class WaterScriptTest : public FxScriptTest {
 protected:
  // The description's keys are read with a game present, so a TGame is added to the screen first.
  void SetUp() override {
    StartWith("water.png", std::vector<std::uint32_t>(40 * 30, 0xFF2040A0u), 40, 30);
    mWindows->screen->AddChild(new TGame, false);
    mWindows->script->RegisterWindowType("Water", &Water);
  }
  // The x and y keys place the mesh's first vertex, not the window.
  TWater* Make(const std::string& keys) {
    return TWater::Cast(MakeByScript("Water", "water", "image = 'water.png', x = 10, y = 20, " + keys));
  }
};

// A horzVCount of 4 is raised to 10, and a vertVCount of 12.9 is cut to 12. Omitting enabled
// clears the flag, waves default to off, and the wave area defaults to the whole window.
TEST_F(WaterScriptTest, EnabledOmittedClearsTheEnabledFlagAndTheWindowCoversTheScreen) {
  TWater* water = Make("horzVCount = 4, vertVCount = 12.9");
  ASSERT_NE(water, nullptr);
  ASSERT_FALSE(water->GetVertices().empty()) << "no texture for the image";
  EXPECT_EQ(water->GetFlags() & VK50::kWindowEnabled, 0u);
  EXPECT_EQ(water->GetColumns(), 10);
  EXPECT_EQ(water->GetRows(), 12);
  EXPECT_EQ(water->GetWidth(), 1024);
  EXPECT_EQ(water->GetHeight(), 768);
  EXPECT_FLOAT_EQ(water->GetVertices()[0].x, 10);
  EXPECT_FLOAT_EQ(water->GetVertices()[0].y, 20);
  EXPECT_FALSE(water->GetSettings().waves);
  EXPECT_EQ(water->GetSettings().waveArea, (VK50::TRect(0, 0, 1024, 768)));
}

// waveX and waveW set only the left edge and the width. The top and bottom keep their defaults of
// 0 and 768.
TEST_F(WaterScriptTest, EnabledTrueKeepsTheFlag) {
  TWater* water = Make("enabled = true, waves = true, waveX = 5, waveW = 10");
  ASSERT_NE(water, nullptr);
  EXPECT_NE(water->GetFlags() & VK50::kWindowEnabled, 0u);
  EXPECT_EQ(water->GetSettings().waveArea, (VK50::TRect(5, 0, 15, 768)));
}

}  // namespace
