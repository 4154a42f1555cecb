// Game timers on the fake clock (pauses, the game-active flag, the 32-bit
// wrap of the application time) and the game's angle functions.
#include "game/base/TGameTimer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/foundation/PlatformTime.h"
#include "core/foundation/TScalar.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "platform/posix/test_clock.h"

namespace {

using VK50::kPi;

// Each test starts with the fake clock and the platform start time both at 100000, so the
// application time begins at 0.
class GameTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_test::SetFakeClock(100000);
    VK50::SetPlatformStartTime(100000);
  }
  // Pause and the game-active flag are global to all timers, so they are restored here; a test
  // that fails midway would otherwise leave later tests answering zero.
  void TearDown() override {
    SetGameActive(true);
    TGameTimer::PauseAll(false);
    platform_test::UseRealClock();
  }
};

// The clock counts milliseconds and the delta is in seconds. The first GetDelta only starts the
// timer, so the 500 ms before it are dropped. The next call answers 250 ms as 0.25, and an
// immediate repeat answers 0.
TEST_F(GameTimerTest, TheFirstQuestionStartsTheTimerAndLaterOnesAnswerTheSecondsBetween) {
  TGameTimer timer;
  platform_test::AdvanceFakeClock(500);
  EXPECT_EQ(timer.GetDelta(), 0.0f);
  platform_test::AdvanceFakeClock(250);
  EXPECT_FLOAT_EQ(timer.GetDelta(), 0.25f);
  EXPECT_EQ(timer.GetDelta(), 0.0f);
}

TEST_F(GameTimerTest, APauseAnswersZeroAndTheResumeCountsOnlyFromItself) {
  TGameTimer a;
  TGameTimer b;
  a.GetDelta();
  b.GetDelta();
  TGameTimer::PauseAll(true);
  platform_test::AdvanceFakeClock(1000);
  EXPECT_EQ(a.GetDelta(), 0.0f);
  platform_test::AdvanceFakeClock(1000);
  TGameTimer::PauseAll(false);
  platform_test::AdvanceFakeClock(40);
  EXPECT_FLOAT_EQ(a.GetDelta(), 0.04f);
  EXPECT_FLOAT_EQ(b.GetDelta(), 0.04f);
}

// The 3000 ms spent inactive are dropped rather than carried over: 20 ms after reactivation the
// delta is 0.02, not 3.02.
TEST_F(GameTimerTest, WhileTheGameIsInactiveTheTimerAnswersZeroAndKeepsItsTimeBase) {
  TGameTimer timer;
  timer.GetDelta();
  SetGameActive(false);
  platform_test::AdvanceFakeClock(3000);
  EXPECT_EQ(timer.GetDelta(), 0.0f);
  SetGameActive(true);
  platform_test::AdvanceFakeClock(20);
  EXPECT_FLOAT_EQ(timer.GetDelta(), 0.02f);
}

// The first start time puts the application time at 0xFFFFFFF0, which is 2^32 - 16. Advancing 0x20
// (32 ms) wraps it to 16, and the delta still comes out as 0.032 s. After Restart the first
// GetDelta already answers the 100 ms, so Restart sets a time base instead of re-arming the
// first-question zero.
TEST_F(GameTimerTest, TheDeltaSurvivesTheWrapOfTheApplicationTimeAndTimesPastTwoToThe31) {
  // Application time just below 2^32, then just past the wrap.
  VK50::SetPlatformStartTime(100000 - 0xFFFFFFF0u);
  TGameTimer timer;
  EXPECT_EQ(timer.GetDelta(), 0.0f);
  platform_test::AdvanceFakeClock(0x20);
  EXPECT_FLOAT_EQ(timer.GetDelta(), 0.032f);
  // Application time above 2^31 (negative as a signed number).
  VK50::SetPlatformStartTime(100000 - 0x90000000u);
  timer.Restart();
  platform_test::AdvanceFakeClock(100);
  EXPECT_FLOAT_EQ(timer.GetDelta(), 0.1f);
}

// The count is compared with its value before construction, so timers that already exist do not
// affect the check.
TEST_F(GameTimerTest, ATimerLeavesTheListWhenItIsDestroyed) {
  const int before = TGameTimer::GetRegisteredCount();
  {
    TGameTimer timer;
    EXPECT_EQ(TGameTimer::GetRegisteredCount(), before + 1);
  }
  EXPECT_EQ(TGameTimer::GetRegisteredCount(), before);
}

// Traced cases: 3π/2 minus 2π gives -π/2, -7 plus 2π gives about -0.717, and 2π + 1 gives 1.
// Values already in range come back unchanged.
TEST(GameAngleTest, NormalizeAngleAnswersInMinusPiToPi) {
  struct Case {
    float angle;
    float expected;
  };
  const Case cases[] = {
      {3 * kPi / 2, -kPi / 2}, {-kPi / 2, -kPi / 2}, {-7.0f, static_cast<float>(-7.0 + 2 * VK50::kPiDouble)},
      {0.0f, 0.0f},            {3.0f, 3.0f},           {2 * kPi + 1.0f, 1.0f},
      {-2 * kPi - 1.0f, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    // Float rounding of the sums: a few units in the last place.
    EXPECT_NEAR(NormalizeAngle(c.angle), c.expected, 2e-6f);
  }
}

// At magnitudes such as -1e9 the float spacing is 64, so adding 2π leaves the value unchanged. The
// result must still fall in the range and match std::remainder by 2π.
TEST(GameAngleTest, HugeNegativeAnglesEndAtOnceInsteadOfStallingTheSum) {
  for (float angle : {-1e9f, -1.3e8f, -3.4e38f}) {
    SCOPED_TRACE(angle);
    const float normalized = NormalizeAngle(angle);
    EXPECT_GT(normalized, -kPi - 1e-6f);
    EXPECT_LE(normalized, kPi + 1e-6f);
    // The exact remainder, within float rounding of the angle itself.
    const double expected = std::remainder(static_cast<double>(angle), 6.283185307179586);
    EXPECT_NEAR(normalized, expected, 1e-5);
    EXPECT_GE(WrapAnglePositive(angle), 0.0f);
  }
  // An infinite angle has no remainder and yields NaN. WrapAnglePositive reduces only negative
  // angles, so 100 stays 100.
  EXPECT_TRUE(std::isnan(NormalizeAngle(-INFINITY)));
  // No upper reduction.
  EXPECT_EQ(WrapAnglePositive(100.0f), 100.0f);
}

// Replacing the window's animation clock changes what GetWindowAnimClock returns, so the clock is
// looked up on each call and not cached. A null window answers null.
TEST(GameAnimClockTest, AWindowsAnimationClockIsItsTasksClock) {
  auto* manager = new VK50::TWindowManager;
  auto* screen = new VK50::TScreen;
  manager->SetScreen(screen);
  auto* window = new VK50::TWindow;
  screen->AddChild(window, false);
  EXPECT_EQ(GetWindowAnimClock(window), window->GetAnim()->GetClock());
  auto clock = VK50::TClock::Create();
  window->GetAnim()->SetClock(clock);
  EXPECT_EQ(GetWindowAnimClock(window), clock);
  EXPECT_EQ(GetWindowAnimClock(nullptr), nullptr);
  delete manager;
}

}  // namespace
