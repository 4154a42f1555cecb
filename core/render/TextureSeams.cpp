#include "core/render/TextureSeams.h"

namespace VK50 {

namespace {
TAtlasAnimationAccess sAtlasAnimationAccess;
}  // namespace

bool AnimatedTextureFrame(const std::shared_ptr<TTexture>&, std::shared_ptr<TTexture>& frame) {
  frame.reset();
  return false;
}

void SetAtlasAnimationAccess(const TAtlasAnimationAccess& access) { sAtlasAnimationAccess = access; }

const TAtlasAnimationAccess& GetAtlasAnimationAccess() { return sAtlasAnimationAccess; }

}  // namespace VK50
