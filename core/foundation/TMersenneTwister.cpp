#include "core/foundation/TMersenneTwister.h"

#include <algorithm>
#include <cmath>

#include "core/foundation/TruncateToInt32.h"

namespace VK50 {

namespace {

constexpr int kN = 624;
constexpr int kM = 397;
constexpr std::uint32_t kMatrixA = 0x9908B0DFu;
constexpr std::uint32_t kUpperMask = 0x80000000u;
constexpr std::uint32_t kLowerMask = 0x7FFFFFFFu;

// The default seed: the key of the generator's published example, so the
// default sequence can be checked against the published outputs.
constexpr std::uint32_t kDefaultKey[4] = {0x123, 0x234, 0x345, 0x456};

}  // namespace

TMersenneTwister::TMersenneTwister() : mState{}, mIndex(kN + 1) {
  SeedByArray(kDefaultKey, 4);
}

void TMersenneTwister::Seed(std::uint32_t value) {
  mState[0] = value;
  for (int i = 1; i < kN; ++i)
    mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
  mIndex = kN;
}

void TMersenneTwister::SeedByArray(const std::uint32_t* words, std::size_t count) {
  Seed(19650218u);
  if (count == 0 || !words) {
    // The published procedure reads key[0] even for an empty key; an empty
    // key mixes in zeros instead.
    static const std::uint32_t kZero = 0;
    words = &kZero;
    count = 1;
  }
  std::size_t i = 1, j = 0;
  for (std::size_t k = std::max<std::size_t>(kN, count); k; --k) {
    mState[i] = (mState[i] ^ ((mState[i - 1] ^ (mState[i - 1] >> 30)) * 1664525u)) + words[j] +
            static_cast<std::uint32_t>(j);
    ++i;
    ++j;
    if (i >= kN) {
      mState[0] = mState[kN - 1];
      i = 1;
    }
    if (j >= count) j = 0;
  }
  for (std::size_t k = kN - 1; k; --k) {
    mState[i] = (mState[i] ^ ((mState[i - 1] ^ (mState[i - 1] >> 30)) * 1566083941u)) - static_cast<std::uint32_t>(i);
    ++i;
    if (i >= kN) {
      mState[0] = mState[kN - 1];
      i = 1;
    }
  }
  mState[0] = 0x80000000u;
  mIndex = kN;
}

void TMersenneTwister::Twist() {
  for (int k = 0; k < kN; ++k) {
    const std::uint32_t y = (mState[k] & kUpperMask) | (mState[(k + 1) % kN] & kLowerMask);
    mState[k] = mState[(k + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
  }
  mIndex = 0;
}

std::uint32_t TMersenneTwister::Next() {
  if (mIndex >= kN) Twist();
  std::uint32_t y = mState[mIndex++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

int RandomRange(TMersenneTwister& generator, int lo, int hi) {
  const std::uint32_t a = generator.Next() >> 5;
  const std::uint32_t b = generator.Next() >> 6;
  const double r = (a * 67108864.0 + b) / 9007199254740992.0;
  if (hi < lo) return lo;
  // 64-bit and double arithmetic: the span of the full int range fits.
  const double span = static_cast<double>(static_cast<std::int64_t>(hi) - lo + 1);
  return static_cast<int>(lo + TruncateToInteger<std::int64_t>(r * span));
}

float RandomFloat(TMersenneTwister& generator) {
  // In double, then rounded once: a float product would round 0xFFFFFFFF up
  // to 1.0.
  return static_cast<float>(generator.Next() * (1.0 / 4294967424.0));
}

}  // namespace VK50
