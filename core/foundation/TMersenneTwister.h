// The engine's random generator: 32-bit MT19937 exactly as published
// (init_genrand and init_by_array seeding, the standard twist and
// tempering), so a seed always gives the same sequence on every machine.
// A default-constructed generator is seeded from one built-in array, so all
// of them start alike. One thread at a time per generator.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VK50 {

class TMersenneTwister {
 public:
  TMersenneTwister();

  void Seed(std::uint32_t value);
  void SeedByArray(const std::uint32_t* words, std::size_t count);
  std::uint32_t Next();

 private:
  void Twist();

  std::uint32_t mState[624];
  std::int32_t mIndex;  // next word to temper; 624 or more: twist first
};

// A uniform integer in [lo, hi], both included, from two draws (53 random
// bits). Callers pass lo <= hi; hi below lo gives lo (the draws are still
// taken).
int RandomRange(TMersenneTwister& generator, int lo, int hi);
// A float in [0, 1): the largest draw gives 0.99999994, never 1.
float RandomFloat(TMersenneTwister& generator);

}  // namespace VK50
