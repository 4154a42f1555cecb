/*
 * Checks timeGetTime against the shared fake clock, which stays still through a real Sleep and
 * wraps at 2^32, then against the real clock.
 */
#include <gtest/gtest.h>

#include "platform/posix/test_clock.h"
#include "platform/win32.h"

namespace {

TEST(Clock, FakeClockIsSharedAndWraps) {
  platform_test::SetFakeClock(0xFFFFFFF0u);
  EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
  Sleep(5);  // real sleep, clock stays still
  EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
  const DWORD before = timeGetTime();
  platform_test::AdvanceFakeClock(0x20);
  // 0xFFFFFFF0 plus 0x20 is 0x100000010, kept to 32 bits as 0x10.
  EXPECT_EQ(timeGetTime(), 0x10u);
  EXPECT_EQ(timeGetTime() - before, 0x20u);  // unsigned difference survives the wrap

  platform_test::UseRealClock();
  const DWORD start = timeGetTime();
  Sleep(30);
  const DWORD elapsed = timeGetTime() - start;
  EXPECT_GE(elapsed, 29u);
  EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
}

}  // namespace
