/*
 * Hands out particle renderers: CreateParticleRenderer calls the factory installed by
 * SetParticleRendererFactory, or else makes a TNullParticleRenderer that keeps its texture and
 * blend mode, answers the register script and defaults, and draws nothing.
 */
#include "core/sprite/TParticleRenderer.h"

#include <cmath>

#include "core/foundation/TruncateToInt32.h"

namespace VK50 {

namespace {
TParticleRendererFactory sFactory = nullptr;
}

void TNullParticleRenderer::SetTexture(const std::shared_ptr<TTexture>& texture) {
  mTexture = texture;
}

void TNullParticleRenderer::SetOption(const TString& name, const float* values, std::int32_t count) {
  if (count < 1 || !(name == TString("blendmode"))) return;
  // NaN and values of magnitude 2^31 or more fail this check and leave the blend mode unchanged,
  // so only int32-sized values reach the truncation.
  if (std::fabs(values[0]) < 2147483648.0f) mBlendMode = TruncateToInt32(values[0]);
}

TString TNullParticleRenderer::GetRegisterScript() const {
  return TString(
      "pPosition = Allocate(2);\npUp = Allocate(2);\npScale = Allocate(1);\npColor = Allocate(4);\n"
      "pFrame = Allocate(1);\n");
}

void SetParticleRendererFactory(TParticleRendererFactory factory) { sFactory = factory; }

TParticleRenderer* CreateParticleRenderer() {
  return sFactory != nullptr ? sFactory() : new TNullParticleRenderer;
}

}  // namespace VK50
