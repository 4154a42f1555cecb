#include "core/render/TextureSeams.h"

namespace VK50 {

namespace {
TAnimatedTextureFrameHook sAnimatedTextureFrame = nullptr;
}  // namespace

std::shared_ptr<TTexture> ProxyTexturePage(const std::shared_ptr<TTexture>&) { return nullptr; }

bool AnimatedTextureFrame(const std::shared_ptr<TTexture>& texture, std::shared_ptr<TTexture>& frame) {
  if (sAnimatedTextureFrame && texture) return sAnimatedTextureFrame(texture, frame);
  frame.reset();
  return false;
}

void SetAnimatedTextureFrameHook(TAnimatedTextureFrameHook hook) { sAnimatedTextureFrame = hook; }

}  // namespace VK50
