// The animated texture (a frame set) is a texture kind that lives above the
// renderer. The renderer and the atlas build reach it through these entry
// points, which it installs at start-up; until then no texture is animated
// and no name makes one.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/foundation/TRect.h"
#include "core/foundation/TString.h"

namespace VK50 {

class TTexture;

// TAnimatedTexture: true for an animated texture, with its current frame's
// texture in frame (empty when it has no current frame).
bool AnimatedTextureFrame(const std::shared_ptr<TTexture>& texture, std::shared_ptr<TTexture>& frame);
// The animated texture's answer for AnimatedTextureFrame, installed at
// start-up; null puts back "no texture is animated".
using TAnimatedTextureFrameHook = bool (*)(const std::shared_ptr<TTexture>& texture,
                                           std::shared_ptr<TTexture>& frame);
void SetAnimatedTextureFrameHook(TAnimatedTextureFrameHook hook);

// What a texture atlas reads and changes of an animated texture. Every
// function may be left empty; an empty get makes no animated textures.
struct TAtlasAnimationAccess {
  // TAnimatedTexture::Get (name with options, load later): the animated
  // texture of a name, or empty.
  std::function<std::shared_ptr<TTexture>(const TString& name)> get;
  // The frames' rectangles in the animation's image, (x, y, x + w, y + h).
  std::function<std::vector<TRect>(TTexture& animation)> frames;
  // The animation's image texture; DropImage lets the animation forget it.
  std::function<std::shared_ptr<TTexture>(TTexture& animation)> image;
  std::function<void(TTexture& animation)> dropImage;
  // The "norotate" and "keepsurface" options of the animation.
  std::function<bool(TTexture& animation)> noRotate;
  std::function<bool(TTexture& animation)> keepSurface;
  // The animation's data holds a second texture reference.
  std::function<bool(TTexture& animation)> hasSecondTexture;
  // Rebuilds the frames, which resolve their textures by the frame names.
  std::function<void(TTexture& animation)> buildFrames;
};

// Installed by the animated textures at start-up (tests install stand-ins);
// an empty record takes it away again.
void SetAtlasAnimationAccess(const TAtlasAnimationAccess& access);
const TAtlasAnimationAccess& GetAtlasAnimationAccess();

}  // namespace VK50
