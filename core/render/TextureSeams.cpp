/*
 * Holds the installed animation hook and the access record in file statics; the getters return
 * whatever was set last.
 */
#include "core/render/TextureSeams.h"

namespace VK50 {

namespace {
TAtlasAnimationAccess sAtlasAnimationAccess;
TAnimatedTextureFrameHook sAnimatedTextureFrame = nullptr;
}  // namespace

bool AnimatedTextureFrame(const std::shared_ptr<TTexture>& texture, std::shared_ptr<TTexture>& frame) {
  if (sAnimatedTextureFrame && texture) return sAnimatedTextureFrame(texture, frame);
  // The frame is emptied when nothing answers, so callers never see a stale value.
  frame.reset();
  return false;
}

void SetAnimatedTextureFrameHook(TAnimatedTextureFrameHook hook) { sAnimatedTextureFrame = hook; }

void SetAtlasAnimationAccess(const TAtlasAnimationAccess& access) { sAtlasAnimationAccess = access; }

const TAtlasAnimationAccess& GetAtlasAnimationAccess() { return sAtlasAnimationAccess; }

}  // namespace VK50
