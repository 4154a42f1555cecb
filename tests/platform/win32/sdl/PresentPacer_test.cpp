// Slots of the present pacer, on made-up times: no clock is read.
#include "platform/win32/sdl/PresentPacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace win32sdl {
namespace {

using Clock = PresentPacer::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// Offsets of the booked slots from the start, in microseconds, for presents
// asked for at the given offsets (milliseconds).
std::vector<long long> Slots(PresentPacer& pacer, const std::vector<double>& asked) {
  const Clock::time_point start{};
  std::vector<long long> out;
  for (double ms : asked) {
    const auto now = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
    const Clock::time_point slot = pacer.Book(now);
    EXPECT_GE(slot, now);
    out.push_back(std::chrono::duration_cast<microseconds>(slot - start).count());
  }
  return out;
}

TEST(PresentPacer, BackToBackPresentsGetOneSlotPerRefresh) {
  PresentPacer pacer;
  pacer.SetRefreshRate(0);  // unknown: 60 Hz
  EXPECT_EQ(std::chrono::duration_cast<microseconds>(pacer.Period()).count(), 16666);
  // A loop that never sleeps asks again at once; each present waits a period
  // (16.666666 ms, shown truncated to microseconds).
  EXPECT_EQ(Slots(pacer, {1000, 1000.1, 1000.2, 1000.3}), (std::vector<long long>{1000000, 1016666, 1033333, 1049999}));
}

TEST(PresentPacer, LatePresentsGoAtOnceAndKeepTheCadence) {
  PresentPacer pacer;
  pacer.SetRefreshRate(50);  // 20 ms
  // 45 ms is late for the 40 ms slot: shown at once, the next slot stays at 60.
  // 130 ms is more than a period behind the 80 ms slot: a new cadence starts.
  EXPECT_EQ(Slots(pacer, {0, 1, 45, 46, 130, 131}),
            (std::vector<long long>{0, 20000, 45000, 60000, 130000, 150000}));
}

TEST(PresentPacer, RetraceGuardIsAShareOfThePeriod) {
  PresentPacer pacer;
  pacer.SetRefreshRate(100, 0.75);
  EXPECT_EQ(std::chrono::duration_cast<microseconds>(pacer.Period()).count(), 7500);
  pacer.SetRefreshRate(100, 0.0);  // out of range: the whole period
  EXPECT_EQ(std::chrono::duration_cast<microseconds>(pacer.Period()).count(), 10000);
}

}  // namespace
}  // namespace win32sdl
