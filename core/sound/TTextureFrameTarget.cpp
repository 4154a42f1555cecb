/*
 * Carries decoded movie pictures into a texture. The width and height come from the texture, or 0
 * without one. A write goes into the texture's surface data under the renderer lock, and answers
 * false when there is no surface or no data.
 */
#include "core/sound/TTextureFrameTarget.h"

#include "core/foundation/TMutex.h"
#include "core/render/TRenderer.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"

namespace VK50 {

int TTextureFrameTarget::GetWidth() const { return mTexture != nullptr ? mTexture->GetWidth() : 0; }

int TTextureFrameTarget::GetHeight() const { return mTexture != nullptr ? mTexture->GetHeight() : 0; }

bool TTextureFrameTarget::WritePixels(int width, int height, const std::uint32_t* pixels) {
  const std::shared_ptr<TSurfaceTexture> surface = TSurfaceTexture::FromTexture(mTexture);
  if (surface == nullptr || surface->GetData() == nullptr) return false;
  TMutexLock lock(TRenderer::GetInstance()->GetLock());
  return surface->GetData()->Upload(width, height, pixels);
}

}  // namespace VK50
