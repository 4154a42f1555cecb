// The progress bar: the four grow directions drawn through the window tree
// (the bar shows the image's part on its side, read back in pixels), the
// truncated width, clamping, the background keys and the saved value.
#include "game/ui/TProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SavedNumbers.h"
#include "FxScriptFixture.h"
#include "core/foundation/TBuffer.h"
#include "core/render/TDraw2d.h"

using VK50::TRect;

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u, kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0xFF000000u;

// A 200 x 100 bar image in four quadrants: red, blue above; green, white
// below.
std::vector<std::uint32_t> Quadrants() {
  std::vector<std::uint32_t> pixels(200 * 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      pixels[static_cast<std::size_t>(y) * 200 + x] = y < 50 ? (x < 100 ? kRed : kBlue) : (x < 100 ? kGreen : kWhite);
  return pixels;
}

class ProgressTest : public FxScriptTest {
 protected:
  void SetUp() override {
    mFolder.Write("assets/back.png", EncodeBgraPng(std::vector<std::uint32_t>(300 * 40, 0xFF808080u), 300, 40));
    StartWith("bar.png", Quadrants(), 200, 100);
    mWindows->script->RegisterWindowType("Progress", &Progress);
  }
  TProgress* Make(const std::string& keys) {
    return TProgress::Cast(MakeByScript("Progress", "bar" + std::to_string(++mCount), keys));
  }
  int mCount = 0;
};

TEST_F(ProgressTest, EachGrowDirectionShowsTheImagesPartOnItsSide) {
  const struct {
    const char* keys;
    std::uint32_t topLeft, topRight, bottomLeft, bottomRight;
  } cases[] = {
      {"", kRed, kBlack, kGreen, kBlack},
      {"reversed = true", kBlack, kBlue, kBlack, kWhite},
      {"vertical = true", kRed, kBlue, kBlack, kBlack},
      {"reversed = true, vertical = true", kBlack, kBlack, kGreen, kWhite},
  };
  VK50::TDraw2d::GetInstance().SetRelative(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TProgress* bar = Make(std::string("image = 'bar.png', x = 100, y = 50, ") + c.keys);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetScreenRect(), TRect(100, 50, 300, 150));  // the bar image's size
    bar->SetProgress(0.5f);
    const d3d9test::Pixels frame = DrawFrame([&] { bar->DrawTree(); });
    bar->SetFlag(VK50::kWindowVisible, false);
    // Exact: the image's halves drawn one to one, sampled away from edges.
    EXPECT_EQ(frame.At(150, 75), c.topLeft);
    EXPECT_EQ(frame.At(250, 75), c.topRight);
    EXPECT_EQ(frame.At(150, 125), c.bottomLeft);
    EXPECT_EQ(frame.At(250, 125), c.bottomRight);
    // The unscaled part ends where the bar ends: red up to the middle.
    if (c.topLeft == kRed && c.topRight == kBlack) {
      EXPECT_EQ(frame.At(199, 60), kRed);
      EXPECT_EQ(frame.At(200, 60), kBlack);
    }
  }
}

TEST_F(ProgressTest, ABarTwoHundredWideAtAThirdFillsSixtySixAndZeroDrawsOnlyTheBackground) {
  TProgress* bar = Make("image = 'bar.png', backImage = 'back.png', sizeFromImage = false, w = 200, h = 40");
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->GetBackTexture(), nullptr);
  ASSERT_EQ(bar->GetWidth(), 200);
  bar->SetProgress(0.333f);
  VK50::TDraw2d::GetInstance().SetRelative(true);
  d3d9test::Pixels frame = DrawFrame([&] { bar->DrawTree(); });
  EXPECT_EQ(frame.At(65, 10), kRed);
  EXPECT_EQ(frame.At(66, 10), 0xFF808080u);  // the background beyond trunc(66.6)
  bar->SetProgress(0);
  frame = DrawFrame([&] { bar->DrawTree(); });
  EXPECT_EQ(frame.At(5, 10), 0xFF808080u);
}

TEST_F(ProgressTest, ValuesAreClampedAndTheBackgroundKeysFollowBackNeed) {
  TProgress* bar = Make("image = 'bar.png', backImage = 'back.png', backNeed = false, progress = 1.5");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetBackTexture(), nullptr);
  EXPECT_FLOAT_EQ(bar->GetProgress(), 1.5f);  // the description's value is kept as given
  for (const auto& [given, stored] : {std::pair{-0.5f, 0.0f}, std::pair{1.7f, 1.0f}, std::pair{0.25f, 0.25f}}) {
    bar->SetProgress(given);
    EXPECT_EQ(bar->GetProgress(), stored) << given;
  }
  // With a background and the default "sizeFromImage", the background's size wins.
  TProgress* backed = Make("image = 'bar.png', backImage = 'back.png'");
  ASSERT_NE(backed, nullptr);
  EXPECT_EQ(backed->GetWidth(), 300);
  EXPECT_EQ(backed->GetHeight(), 40);
  EXPECT_TRUE(backed->IsA(TWindowRGBA::TypeIdentity()));
  EXPECT_TRUE(backed->IsA(VK50::TypeIdentityOf(&ModifyWindow)));
}

TEST_F(ProgressTest, TheSavedStateCarriesTheValueAndADamagedOneChangesNothing) {
  TProgress* bar = Make("image = 'bar.png'");
  ASSERT_NE(bar, nullptr);
  bar->SetProgress(0.625f);
  VK50::TBuffer saved;
  bar->Serialize(saved);
  TProgress* fresh = Make("image = 'bar.png'");
  ASSERT_NE(fresh, nullptr);
  saved.SetPosition(0);
  ASSERT_TRUE(fresh->Deserialize(saved));
  EXPECT_FLOAT_EQ(fresh->GetProgress(), 0.625f);

  VK50::TBuffer cut;
  cut.AppendBytes(saved.GetData(), saved.GetPosition() - 2);
  cut.SetPosition(0);
  fresh->SetProgress(0.25f);
  EXPECT_FALSE(fresh->Deserialize(cut));
  EXPECT_FLOAT_EQ(fresh->GetProgress(), 0.25f);
}

// The colour and the progress: each damaged in place is refused; each at
// its bounds loads and draws (SavedNumbers.h).
TEST_F(ProgressTest, EverySavedFloatIsHeldInItsRange) {
  TProgress* bar = Make("image = 'bar.png'");
  ASSERT_NE(bar, nullptr);
  bar->SetProgress(0.625f);
  TProgress* fresh = Make("image = 'bar.png'");
  const saved_numbers::TRecord record{"progress bar", [&](VK50::TBuffer& buffer) { bar->Serialize(buffer); },
                                      [&](VK50::TBuffer& buffer) { return fresh->Deserialize(buffer); },
                                      [&] { DrawFrame([&] { fresh->Draw(); }); }, ""};
  LogCapture log;
  EXPECT_FALSE(saved_numbers::Check(record, log).empty());
}

}  // namespace
