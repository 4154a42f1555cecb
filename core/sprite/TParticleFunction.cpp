#include "core/sprite/TParticleFunction.h"


#include "core/foundation/TMersenneTwister.h"

namespace VK50 {

float ParticleUnitDraw() {
  TMersenneTwister* generator = GetParticleRandom();
  return generator != nullptr ? RandomFloat(*generator) : 0.0f;
}

int ParticleRandomRange(int low, int high) {
  TMersenneTwister* generator = GetParticleRandom();
  return generator != nullptr ? RandomRange(*generator, low, high) : low;
}

}  // namespace VK50
