#include "core/render/TextureSeams.h"

namespace VK50 {

std::shared_ptr<TTexture> ProxyTexturePage(const std::shared_ptr<TTexture>&) { return nullptr; }

bool AnimatedTextureFrame(const std::shared_ptr<TTexture>&, std::shared_ptr<TTexture>& frame) {
  frame.reset();
  return false;
}

}  // namespace VK50
