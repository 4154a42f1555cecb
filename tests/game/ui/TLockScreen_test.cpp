// The lock screen on the fake clock: it starts hidden whatever its
// description says, counts misses only while hidden, shows at the fifth,
// swallows clicks for 2 s plus a half-second fade (alpha 0.5 at 2.25 s),
// runs "OnActive" once per showing, and draws its image centred on the
// click (read back in pixels).
#include "game/ui/TLockScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FxScriptFixture.h"
#include "core/render/TDraw2d.h"
#include "platform/posix/test_clock.h"

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u, kWhite = 0xFFFFFFFFu;

// 64 x 64 red with a white 8 x 8 block round the centre (28..35).
std::vector<std::uint32_t> Target() {
  std::vector<std::uint32_t> pixels(64 * 64, kRed);
  for (int y = 28; y < 36; ++y)
    for (int x = 28; x < 36; ++x) pixels[static_cast<std::size_t>(y) * 64 + x] = kWhite;
  return pixels;
}

class LockScreenTest : public FxScriptTest {
 protected:
  void SetUp() override {
    platform_test::SetFakeClock(100000);
    StartWith("lock.png", Target(), 64, 64);
    mWindows->script->RegisterWindowType("LockScreen", &LockScreen);
    mLock = TLockScreen::Cast(MakeByScript("LockScreen", "anything", "x = 100, y = 100, w = 64, h = 64, alpha = 1, "
                                           "image = 'lock.png', OnActive = 'shown = (shown or 0) + 1'"));
    if (mLock == nullptr) mLock = TLockScreen::Find();
  }
  void TearDown() override {
    FxScriptTest::TearDown();
    platform_test::UseRealClock();
  }
  void Miss(int times, VK50::TPoint point = {10, 20}) {
    for (int i = 0; i < times; ++i) mLock->OnClick(point);
  }
  // Lets the seconds pass and runs one step of the window's task.
  void After(int ms) {
    platform_test::AdvanceFakeClock(ms);
    mLock->Update();
  }
  int Shown() { return static_cast<int>(mWindows->script->GetGlobalNumber("shown")); }

  TLockScreen* mLock = nullptr;
};

TEST_F(LockScreenTest, ItIsNamedLockScreenAndStartsHiddenWhateverItsDescriptionSays) {
  ASSERT_NE(mLock, nullptr);
  EXPECT_EQ(std::string(mLock->GetName().Data()), "LockScreen");
  EXPECT_EQ(TLockScreen::Find(), mLock);
  EXPECT_FALSE(mLock->IsShown());
  EXPECT_FALSE(mLock->OnMouseDown({1, 1}));
  EXPECT_FALSE(mLock->HasAnim());
}

TEST_F(LockScreenTest, TheFifthMissShowsItForTwoAndAHalfSecondsSwallowingClicks) {
  ASSERT_NE(mLock, nullptr);
  Miss(4);
  EXPECT_FALSE(mLock->IsShown());
  EXPECT_EQ(mLock->GetClickCount(), 4);
  Miss(1);
  ASSERT_TRUE(mLock->IsShown());
  EXPECT_EQ(mLock->GetClickCount(), 0);
  EXPECT_EQ(Shown(), 1);
  EXPECT_TRUE(mLock->HasAnim());
  EXPECT_TRUE(mLock->OnMouseDown({1, 1}));
  EXPECT_FALSE(mLock->OnMouseUp({1, 1}));
  Miss(3);  // ignored while shown
  EXPECT_EQ(mLock->GetClickCount(), 0);

  After(2000);
  EXPECT_FLOAT_EQ(mLock->GetAlpha(), 1.0f);
  After(250);
  EXPECT_NEAR(mLock->GetAlpha(), 0.5f, 1e-4);
  EXPECT_TRUE(mLock->OnMouseDown({1, 1}));
  After(260);
  EXPECT_FALSE(mLock->IsShown());
  EXPECT_FALSE(mLock->HasAnim());
  EXPECT_FALSE(mLock->OnMouseDown({1, 1}));
  EXPECT_EQ(Shown(), 1);

  // Five new misses are needed again; time does not clear the counter.
  Miss(4);
  platform_test::AdvanceFakeClock(60000);
  EXPECT_FALSE(mLock->IsShown());
  Miss(1);
  EXPECT_TRUE(mLock->IsShown());
  EXPECT_EQ(Shown(), 2);
}

TEST_F(LockScreenTest, AResetCounterNeedsFiveMissesAgain) {
  ASSERT_NE(mLock, nullptr);
  Miss(4);
  mLock->ResetClickCount();
  Miss(4);
  EXPECT_FALSE(mLock->IsShown());
}

TEST_F(LockScreenTest, TheImageIsCentredOnTheClick) {
  ASSERT_NE(mLock, nullptr);
  Miss(5, {10, 20});
  ASSERT_TRUE(mLock->IsShown());
  VK50::TDraw2d::GetInstance().SetRelative(true);
  const d3d9test::Pixels frame = DrawFrame([&] { mLock->DrawTree(); });
  // The block's centre (32, 32) lies on the click: window (10, 20), screen
  // (110, 120). Sampled inside the block and a few pixels outside it, away
  // from filtered edges.
  EXPECT_EQ(frame.At(109, 119), kWhite);
  EXPECT_EQ(frame.At(111, 121), kWhite);
  EXPECT_EQ(frame.At(102, 119), kRed);
  EXPECT_EQ(frame.At(109, 127), kRed);
  EXPECT_EQ(frame.At(120, 140), kRed);
}

}  // namespace
