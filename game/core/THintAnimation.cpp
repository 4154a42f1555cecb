/*
 * Gives the hint animations one shared generator, built and seeded from the fixed words on the
 * first call.
 */
#include "game/core/THintAnimation.h"

VK50::TMersenneTwister& THintAnimation::Random() {
  static VK50::TMersenneTwister generator = [] {
    VK50::TMersenneTwister seeded;
    seeded.SeedByArray(kSeedWords, 4);
    return seeded;
  }();
  return generator;
}
