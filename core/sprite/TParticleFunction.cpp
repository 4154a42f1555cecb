#include "core/sprite/TParticleFunction.h"

#include <cmath>

#include "core/foundation/TMersenneTwister.h"

namespace VK50 {

bool TParticleValueStack::Push(TParticleEvalContext& context, const float* source, int width) {
  const int base = context.base;
  if (width < 1 || width > 4 || base >= capacity) return false;
  count = base + 1;
  widths[base] = static_cast<std::uint8_t>(width);
  offsets[base + 1] = offsets[base] + width;
  // Through a copy: the source may be an argument further up this stack.
  float copy[4];
  for (int i = 0; i < width; ++i) copy[i] = source[i];
  float* target = values + offsets[base];
  for (int i = 0; i < width; ++i) target[i] = copy[i];
  context.base = static_cast<std::uint8_t>(base + 1);
  context.top = context.base;
  return true;
}

float ParticleUnitDraw() {
  TMersenneTwister* generator = GetParticleRandom();
  return generator != nullptr ? RandomFloat(*generator) : 0.0f;
}

int ParticleRandomRange(int low, int high) {
  TMersenneTwister* generator = GetParticleRandom();
  return generator != nullptr ? RandomRange(*generator, low, high) : low;
}

bool ParticleFloatToInt(float value, std::int32_t& result) {
  if (!(std::fabs(value) < 2147483648.0f)) return false;
  result = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace VK50
