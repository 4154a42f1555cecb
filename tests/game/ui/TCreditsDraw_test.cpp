// The credits window drawn through the window tree on the headless device:
// an image entry centred across the window below a gap, moving up with the
// offset and clipped to the window once partly above it (read back in
// pixels).
#include "game/ui/TCredits.h"

#include <gtest/gtest.h>

#include <vector>

#include "FxScriptFixture.h"
#include "core/render/TDraw2d.h"
#include "platform/posix/test_clock.h"

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u, kBlack = 0xFF000000u;

class CreditsDrawTest : public FxScriptTest {
 protected:
  void SetUp() override {
    platform_test::SetFakeClock(100000);
    StartWith("red.png", std::vector<std::uint32_t>(40 * 20, kRed), 40, 20);
    mWindows->script->RegisterWindowType("CreditsWindow", &CreditsWindow);
  }
  void TearDown() override {
    FxScriptTest::TearDown();
    platform_test::UseRealClock();
  }
};

TEST_F(CreditsDrawTest, AnImageEntryIsCentredAcrossTheWindowAndScrollsUpClipped) {
  TCredits* credits = TCredits::Cast(MakeByScript(
      "CreditsWindow", "credits",
      "x = 100, y = 50, w = 200, h = 100, speed = 40, "
      "items = { { type = 'CreditsPadding', h = 30 }, { type = 'CreditsImage', image = 'red.png' } }"));
  ASSERT_NE(credits, nullptr);
  ASSERT_FLOAT_EQ(credits->GetTotalHeight(), 50.0f);
  VK50::TDraw2d::GetInstance().SetRelative(true);
  // The image at window (80..120, 30..50): screen (180..220, 80..100).
  d3d9test::Pixels frame = DrawFrame([&] { credits->DrawTree(); });
  EXPECT_EQ(frame.At(200, 90), kRed);
  EXPECT_EQ(frame.At(182, 82), kRed);
  EXPECT_EQ(frame.At(176, 90), kBlack);
  EXPECT_EQ(frame.At(224, 90), kBlack);
  EXPECT_EQ(frame.At(200, 76), kBlack);

  platform_test::AdvanceFakeClock(1000);
  credits->Update();
  ASSERT_FLOAT_EQ(credits->GetOffset(), -40.0f);
  // Now at window y -10..10: the upper half lies above the window, clipped.
  frame = DrawFrame([&] { credits->DrawTree(); });
  EXPECT_EQ(frame.At(200, 55), kRed);
  EXPECT_EQ(frame.At(200, 45), kBlack);
  EXPECT_EQ(frame.At(200, 64), kBlack);
}

}  // namespace
