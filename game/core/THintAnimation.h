// A hint effect that flies from one point toward another. This is its least
// form: it starts inactive with all values 0, and holds the process-wide
// generator its jitter draws from, seeded once by array from four fixed
// words so that every run repeats the same sequence. Main thread only.
#pragma once

#include <cstdint>

#include "core/foundation/TMersenneTwister.h"

class THintAnimation {
 public:
  THintAnimation() = default;
  THintAnimation(const THintAnimation&) = delete;
  THintAnimation& operator=(const THintAnimation&) = delete;

  bool IsActive() const { return mActive != 0; }
  bool IsPaused() const { return mPaused; }
  void SetPaused(bool paused) { mPaused = paused; }

  // The hint generator, made and seeded on first use.
  static VK50::TMersenneTwister& Random();
  static constexpr std::uint32_t kSeedWords[4] = {0x48a1c3e5u, 0x7b2d9f01u, 0x0c56e8a3u, 0x93f4172bu};

 private:
  std::int32_t mActive = 0;
  bool mPaused = false;
};
