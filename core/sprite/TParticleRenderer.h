// The interface through which a particle system draws its particles, and
// which defines the renderer's own registers: the Lua text that allocates
// them and the values every new particle starts with.
//
// A system gets its renderer from CreateParticleRenderer: the factory that
// the drawing renderer installs, else a TNullParticleRenderer, which keeps
// the 2D renderer's registers, defaults, options and texture and draws
// nothing (headless use: tests, tools, benchmarks).
//
// Rules for callers: main thread; Draw only inside the frame's drawing.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TString.h"
#include "core/foundation/TVec.h"
#include "core/sprite/TParticleCollection.h"

namespace VK50 {

class TTexture;

class TParticleRenderer {
 public:
  virtual ~TParticleRenderer() = default;

  // Draws the listed particles moved by offset, with their alpha times
  // alpha; count is how many particles the draw arrays must hold (0 draws
  // nothing).
  virtual void Draw(const TVec3& offset, float alpha, const TParticleList& particles, std::int32_t count) = 0;
  // Null keeps the previous size.
  virtual void SetTexture(const std::shared_ptr<TTexture>& texture) = 0;
  // An option by name with 1 to 4 values; unknown names are ignored.
  virtual void SetOption(const TString& name, const float* values, std::int32_t count) = 0;
  virtual const float* GetDefaultValues() const = 0;
  virtual std::int32_t GetDefaultValueCount() const = 0;
  virtual TString GetRegisterScript() const = 0;
};

// The 2D particle renderer's registers and state without the drawing.
class TNullParticleRenderer : public TParticleRenderer {
 public:
  void Draw(const TVec3&, float, const TParticleList&, std::int32_t) override {}
  void SetTexture(const std::shared_ptr<TTexture>& texture) override;
  // "blendmode": the first value truncated.
  void SetOption(const TString& name, const float* values, std::int32_t count) override;
  const float* GetDefaultValues() const override { return kDefaults; }
  std::int32_t GetDefaultValueCount() const override { return 10; }
  TString GetRegisterScript() const override;

  std::int32_t GetBlendMode() const { return mBlendMode; }
  const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }

  // pPosition (0, 0), pUp (0, -1), pScale 1, pColor (1, 1, 1, 1), pFrame 0.
  static constexpr float kDefaults[10] = {0, 0, 0, -1, 1, 1, 1, 1, 1, 0};

 private:
  std::int32_t mBlendMode = 0;
  std::shared_ptr<TTexture> mTexture;
};

using TParticleRendererFactory = TParticleRenderer* (*)();
// Installed by the drawing renderer; null goes back to the null renderer.
void SetParticleRendererFactory(TParticleRendererFactory factory);
// A new renderer the caller owns.
TParticleRenderer* CreateParticleRenderer();

}  // namespace VK50
