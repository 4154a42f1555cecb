// Test control of timeGetTime: a fake clock that stands still until a test
// sets or advances it, for every thread at once. Sleep stays real, so worker
// threads keep running while the clock is fake. Wrap-around is reached by
// setting a value near 0xFFFFFFFF and advancing past it.
#pragma once

#include "platform/win32_system.h"

namespace platform_test {

void SetFakeClock(DWORD ms);
void AdvanceFakeClock(DWORD ms);
void UseRealClock();

}  // namespace platform_test
