/*
 * Checks TClock against a fake platform clock that moves only when a test calls Advance, so every
 * expected time is exact. The clock reads 0 until its first Start and counts only time spent
 * running. Paused spans are left out when it resumes, and Stop puts it back to 0, paused. SetTime
 * replaces the reading but keeps the clock running or paused as it was. The last two tests cover
 * the 32-bit timer wrapping and the type identity macros.
 */
#include "core/foundation/TClock.h"

#include <gtest/gtest.h>

#include "core/foundation/PlatformTime.h"
#include "platform/posix/test_clock.h"

using namespace VK50;

namespace {

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test begins from the same fake reading, so no result depends on real time.
    platform_test::SetFakeClock(1000);
    SetPlatformStartTime(0);
  }
  // Later tests in the binary must not be left on fake time.
  void TearDown() override { platform_test::UseRealClock(); }
  static void Advance(std::uint32_t ms) { platform_test::AdvanceFakeClock(ms); }
};

struct Other {
  VK50_TYPE_IDENTITY(Other)
};

}  // namespace

TEST_F(ClockTest, StartsPausedAtZeroAndRunsFromTheFirstStart) {
  auto clock = TClock::Create();
  EXPECT_TRUE(clock->IsPaused());
  EXPECT_FALSE(clock->IsStarted());
  // Time that passes before the first Start is never counted.
  Advance(300);
  EXPECT_EQ(clock->GetTime(), 0);
  clock->Start();
  EXPECT_TRUE(clock->IsStarted());
  EXPECT_EQ(clock->GetTime(), 0);
  Advance(250);
  EXPECT_EQ(clock->GetTime(), 250);
  clock->Start();  // already running: nothing changes
  EXPECT_EQ(clock->GetTime(), 250);
}

TEST_F(ClockTest, PauseFreezesAndResumeLeavesThePauseOut) {
  auto clock = TClock::Create();
  clock->Start();
  Advance(500);
  // Pause answers whether the clock was already paused: false the first time, true when repeated.
  EXPECT_FALSE(clock->Pause());
  EXPECT_TRUE(clock->Pause());
  Advance(2000);
  // The 2000 ms spent paused add nothing, so the reading stays 500.
  EXPECT_EQ(clock->GetTime(), 500);
  clock->Start();
  EXPECT_EQ(clock->GetTime(), 500);
  Advance(100);
  EXPECT_EQ(clock->GetTime(), 600);
  // A second pause is left out as well.
  clock->Pause();
  Advance(700);
  clock->Start();
  Advance(10);
  // 600 before the second pause plus 10 after Start gives 610.
  EXPECT_EQ(clock->GetTime(), 610);
}

TEST_F(ClockTest, StopAndSetTime) {
  auto clock = TClock::Create();
  clock->Start();
  Advance(400);
  clock->Stop();
  EXPECT_TRUE(clock->IsPaused());
  // Stop resets to 0 and pauses. The 50 ms before the next Start are ignored, so the reading later
  // is 30.
  EXPECT_EQ(clock->GetTime(), 0);
  Advance(50);
  clock->Start();
  Advance(30);
  EXPECT_EQ(clock->GetTime(), 30);

  clock->SetTime(5000);  // running stays running
  Advance(20);
  EXPECT_EQ(clock->GetTime(), 5020);
  clock->Pause();
  clock->SetTime(-40);  // paused stays paused
  Advance(20);
  EXPECT_TRUE(clock->IsPaused());
  EXPECT_EQ(clock->GetTime(), -40);
  clock->Start();
  Advance(50);
  // Resuming from -40 and running 50 ms gives 10, so negative readings count upward like any
  // other.
  EXPECT_EQ(clock->GetTime(), 10);
}

TEST_F(ClockTest, RunsAcrossTheTimerWrap) {
  // Set after SetUp, the fake counter sits 256 ms short of the unsigned 32-bit wrap. Advancing
  // 0x200 crosses the wrap, and the elapsed time must still come out as 0x200.
  platform_test::SetFakeClock(0xFFFFFF00u);
  auto clock = TClock::Create();
  clock->Start();
  Advance(0x200);
  EXPECT_EQ(clock->GetTime(), 0x200);
}

TEST_F(ClockTest, TypeIdentity) {
  auto clock = TClock::Create();
  EXPECT_STREQ(clock->GetTypeName(), "TClock");
  EXPECT_TRUE(clock->IsA(TClock::TypeIdentity()));
  EXPECT_TRUE(clock->IsKindOf(TClock::TypeIdentity()));
  EXPECT_NE(Other::TypeIdentity(), TClock::TypeIdentity());
  EXPECT_FALSE(clock->IsA(Other::TypeIdentity()));
  // A null identity matches nothing.
  EXPECT_FALSE(clock->IsKindOf(nullptr));
  // TypeIdentityOf, given the address of the TypeIdentity function, must yield the same identity
  // value.
  EXPECT_EQ(TClock::TypeIdentity(), TypeIdentityOf(&TClock::TypeIdentity));
}
