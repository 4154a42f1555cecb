// The platform time: milliseconds since the start time, read from
// timeGetTime. Tasks and clocks without a clock of their own run on it, and
// the platform object's GetTime answers it.
//
// The value is unsigned and wraps after 49.7 days like timeGetTime itself:
// compare two readings by their unsigned (or signed 32-bit) difference, never
// by < on the raw values. The start time is taken from timeGetTime at the
// first reading unless SetPlatformStartTime set it before; the platform
// object sets it at construction, tests set it to drive a fake clock.
#pragma once

#include <cstdint>

namespace VK50 {

std::uint32_t GetPlatformTime();
void SetPlatformStartTime(std::uint32_t timeGetTimeValue);

}  // namespace VK50
