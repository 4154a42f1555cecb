// The flashlight window: the eased locked move, releasing the spot, the
// spot drawn centred on its position (read back in pixels), the ambient rise
// on a private copy of the overlay, and the end of its animation task.
#include "game/fx/TFlashLight.h"
#include "game/fx/LightAndSkyFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "GameWindowFixture.h"
#include "tests/common/RenderTestSupport.h"
#include "core/foundation/PlatformTime.h"
#include "core/render/TTexture.h"
#include "platform/posix/test_clock.h"

using namespace VK50;

namespace {

constexpr int kW = 64;
constexpr int kH = 48;

class FlashLightTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    platform_test::SetFakeClock(100000);
    SetPlatformStartTime(100000);
    Start();
    mWindows = std::make_unique<TestWindows>();
    mLight = new TFlashLight;
    mLight->SetName("it_flashlight_spot");
    mLight->SetSize(kW, kH);
    mLight->SetFlag(kWindowVisible, true);
    mWindows->screen->AddChild(mLight, false);
  }
  void TearDown() override {
    mWindows.reset();
    RenderTest::TearDown();
    platform_test::UseRealClock();
  }
  // An overlay of the window's size: dark grey, with a white 4 x 4 spot
  // around its centre (texels 30..33, 22..25).
  std::shared_ptr<TTexture> Overlay() {
    std::shared_ptr<TTexture> texture = TTexture::CreateTexture(kW, kH, true, 4);
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    EXPECT_TRUE(texture->Lock(pixels, pitch, 2));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        pixels[y * pitch + x] = (x >= 30 && x < 34 && y >= 22 && y < 26) ? 0xFFFFFFFFu : 0xFF101010u;
    texture->Unlock();
    return texture;
  }
  static std::uint32_t PixelOf(const std::shared_ptr<TTexture>& texture, int x, int y) {
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    EXPECT_TRUE(texture->Lock(pixels, pitch, 1));
    const std::uint32_t pixel = pixels[y * pitch + x];
    texture->Unlock();
    return pixel;
  }
  void Tick(int ms) {
    platform_test::AdvanceFakeClock(static_cast<DWORD>(ms));
    mKeep = mLight->Update();
  }

  std::unique_ptr<TestWindows> mWindows;
  TFlashLight* mLight = nullptr;
  bool mKeep = true;
};

TEST_F(FlashLightTest, ALockedMoveEasesInAndOutOverThreeSeconds) {
  mLight->SetSpot({100, 100});
  mLight->MoveTo({400, 100}, true);
  EXPECT_TRUE(mLight->IsLocked());
  ASSERT_NE(mLight->GetAnim(), nullptr);
  Tick(750);
  EXPECT_EQ(mLight->GetSpot().x, 137);
  Tick(750);
  EXPECT_EQ(mLight->GetSpot().x, 250);
  mLight->SetSpotFromMouse({5, 5});  // locked: ignored
  Tick(1500);
  EXPECT_EQ(mLight->GetSpot(), (TPoint{400, 100}));
  EXPECT_FALSE(mKeep);  // nothing more to animate: the task ends
  EXPECT_TRUE(mLight->IsLocked());
}

TEST_F(FlashLightTest, AMoveWithoutLockOnlyReleasesTheSpot) {
  mLight->SetSpot({100, 100});
  mLight->MoveTo({400, 100}, true);
  Tick(3000);
  mLight->MoveTo({700, 700}, false);
  EXPECT_FALSE(mLight->IsLocked());
  EXPECT_FALSE(mLight->IsMoving());
  EXPECT_EQ(mLight->GetSpot(), (TPoint{400, 100}));
  mLight->SetSpotFromMouse({5, 6});
  EXPECT_EQ(mLight->GetSpot(), (TPoint{5, 6}));
}

TEST_F(FlashLightTest, TheGameFunctionsReachTheScreensSpotAndTruncateTheirPoint) {
  mLight->SetSpot({100, 100});
  MoveFlashLightTo(400.9f, -20.7f, true);
  EXPECT_TRUE(mLight->IsLocked());
  Tick(3000);
  EXPECT_EQ(mLight->GetSpot(), (TPoint{400, -20}));
  IncreaseFlashLightAmbient(1.0f);
  EXPECT_TRUE(mLight->IsFading());

  // Under another name the window is no spot: the functions change nothing.
  mLight->SetName("other");
  MoveFlashLightTo(5, 5, false);
  IncreaseFlashLightAmbient(2.0f);
  EXPECT_TRUE(mLight->IsLocked());
  EXPECT_EQ(mLight->GetSpot(), (TPoint{400, -20}));
}

// A target at the ends of the 32-bit range (what infinities and huge script
// numbers truncate to) is reached without the move's sums overflowing.
TEST_F(FlashLightTest, AMoveAcrossTheWhole32BitRangeEndsOnItsTarget) {
  struct Case { float x, y; TPoint from, to; };
  const Case cases[] = {
      {INFINITY, -INFINITY, {-5, 5}, {INT32_MAX, INT32_MIN}},
      {-1e30f, 1e30f, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}},
      {2147483648.0f, -2147483904.0f, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}},
  };
  for (const Case& c : cases) {
    mLight->SetSpot(c.from);
    MoveFlashLightTo(c.x, c.y, true);
    Tick(1500);
    // Half way, up to the float eased fraction.
    EXPECT_NEAR(mLight->GetSpot().x, (static_cast<double>(c.from.x) + c.to.x) / 2, 1024.0) << c.x;
    Tick(1500);
    EXPECT_EQ(mLight->GetSpot(), c.to) << c.x;
  }
}

TEST_F(FlashLightTest, TheOverlaysCentreIsDrawnOnTheSpotAtEveryScale) {
  mLight->SetTexture(Overlay());
  mLight->SetSpot({20, 12});
  for (float scale : {1.0f, 2.0f}) {
    mLight->SetScale(scale);
    const d3d9test::Pixels frame = DrawFrame([&] { mLight->Draw(); });
    SCOPED_TRACE(scale);
    EXPECT_EQ(frame.At(20, 12) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(frame.At(18, 10) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(frame.At(40, 30) & 0xFFFFFFu, 0x101010u);
    // Two pixels right of the spot lie beyond the unmagnified spot.
    EXPECT_EQ((frame.At(22, 12) & 0xFFFFFFu) == 0xFFFFFFu, scale == 2.0f);
  }
}

TEST_F(FlashLightTest, TheAmbientRiseBrightensAPrivateCopyFivePerTick) {
  const std::shared_ptr<TTexture> shared = Overlay();
  mLight->SetTexture(shared);
  mLight->StartFade(1.0f);
  ASSERT_NE(mLight->GetTexture(), shared);
  Tick(20);
  EXPECT_EQ(PixelOf(mLight->GetTexture(), 0, 0), 0xFF151515u);
  EXPECT_TRUE(mKeep);
  for (int i = 1; i < 20; ++i) Tick(20);
  EXPECT_EQ(PixelOf(mLight->GetTexture(), 0, 0), 0xFF747474u);  // 16 + 20 x 5
  // The summed 20 ms steps reach the second within a tick of the fiftieth.
  int ticks = 20;
  while (mKeep && ticks < 60) {
    Tick(20);
    ++ticks;
  }
  EXPECT_GE(ticks, 50);
  EXPECT_LE(ticks, 51);
  EXPECT_FALSE(mLight->IsFading());
  EXPECT_EQ(PixelOf(mLight->GetTexture(), 0, 0), 0xFFFFFFFFu);  // saturated
  EXPECT_EQ(PixelOf(shared, 0, 0), 0xFF101010u);                // the shared image is untouched
  // A second rise keeps brightening the same copy.
  const std::shared_ptr<TTexture> copy = mLight->GetTexture();
  mLight->StartFade(0.5f);
  EXPECT_EQ(mLight->GetTexture(), copy);
}

TEST_F(FlashLightTest, AFadeOfZeroChangesNoPixelAndEndsTheTask) {
  const std::shared_ptr<TTexture> shared = Overlay();
  mLight->SetTexture(shared);
  mLight->StartFade(0);
  Tick(20);
  EXPECT_FALSE(mKeep);
  EXPECT_EQ(mLight->GetTexture(), shared);
  EXPECT_EQ(PixelOf(shared, 0, 0), 0xFF101010u);
}

TEST_F(FlashLightTest, TheTaskRunsUntilBothTheMoveAndTheRiseAreDone) {
  mLight->SetTexture(Overlay());
  mLight->StartFade(1.0f);
  mLight->MoveTo({10, 10}, true);
  Tick(1000);
  EXPECT_FALSE(mLight->IsFading());
  EXPECT_TRUE(mKeep);
  Tick(2000);
  EXPECT_FALSE(mKeep);
}

TEST(BrightenPixelsTest, ColourBytesSaturateAndAlphaIsKept) {
  std::uint32_t pixels[2] = {0x80FA0102u, 0x00000000u};
  BrightenPixels(pixels, 2, 1, 2, 5);
  EXPECT_EQ(pixels[0], 0x80FF0607u);
  EXPECT_EQ(pixels[1], 0x00050505u);
}

}  // namespace
