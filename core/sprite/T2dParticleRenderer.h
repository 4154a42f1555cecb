// The drawing particle renderer: every particle is a coloured, textured,
// rotated quad drawn through the renderer facade's default 2D effect. With
// an animated texture each particle shows the frame its pFrame names, placed
// so that the frame's registration point meets frame 0's. All
// 2D particle renderers share one growing vertex array (and, in the normal
// layout, one index array), freed with the last renderer.
//
// InstallParticleRenderer makes CreateParticleRenderer hand out these and
// lets particle systems find their textures through the asset manager.
//
// Rules for callers: main thread; Draw only inside an open 2D block of the
// frame's drawing.
#pragma once

#include <cstdint>

#include "core/sprite/TParticleRenderer.h"

namespace VK50 {

struct TVertex2d;

class T2dParticleRenderer : public TNullParticleRenderer {
 public:
  // At most this many particles per draw call: their 4 vertices each must
  // stay addressable by 16-bit indices. A batch is also kept within the
  // draw cache's vertex and index capacity.
  static constexpr std::int32_t kMaxBatch = 16384;

  T2dParticleRenderer();
  ~T2dParticleRenderer() override;
  T2dParticleRenderer(const T2dParticleRenderer&) = delete;
  T2dParticleRenderer& operator=(const T2dParticleRenderer&) = delete;

  void Draw(const TVec3& offset, float alpha, const TParticleList& particles, std::int32_t count) override;
  void SetTexture(const std::shared_ptr<TTexture>& texture) override;

  bool UsesSixVertexLayout() const { return mSixVertices; }
  float GetWidth() const { return mWidth; }
  float GetHeight() const { return mHeight; }

  // Draw calls made by the last Draw: a new batch starts at every change
  // of animation frame and after kMaxBatch particles.
  std::int32_t GetBatchCount() const { return mBatchCount; }

  // The shared arrays' capacity in vertices (0 once freed).
  static std::int32_t GetSharedVertexCapacity();

 private:
  // Grows the shared arrays for count particles; false (logged) when they
  // cannot be allocated.
  bool EnsureVertexCapacity(std::int32_t count);
  void FillQuad(TVertex2d* out, const float* particle, const TVec3& offset, float alpha) const;
  void DrawBatch(std::int32_t first, std::int32_t particles);

  float mWidth = 1;
  float mHeight = 1;
  bool mSixVertices = false;
  std::int32_t mBatchCount = 0;
};

// Installs T2dParticleRenderer as the particle renderer factory and the
// asset manager as the particle texture source.
void InstallParticleRenderer();

}  // namespace VK50
