// The file bench_app shares with its present probe: a count, then the
// monotonic time of every present in nanoseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace benchapp {

// Enough for minutes of unpaced presents; later ones are counted only.
constexpr std::size_t kPresentLogEntries = std::size_t{1} << 20;
constexpr std::size_t kPresentLogBytes = (kPresentLogEntries + 1) * sizeof(std::uint64_t);

inline std::uint64_t NowNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

}  // namespace benchapp
