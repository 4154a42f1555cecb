// Texture kinds the renderer resolves before binding, which live above it:
// texture proxies (a named rectangle of an atlas page) and animated textures
// (frame sets). Until a kind's code exists, or installs its hook, no texture
// is of that kind.
//
// Rules: hooks are installed at start-up, before anything draws; main thread.
#pragma once

#include <memory>

namespace VK50 {

class TTexture;

// TProxyTexture: the page texture of a proxy; empty for every other texture.
std::shared_ptr<TTexture> ProxyTexturePage(const std::shared_ptr<TTexture>& texture);
// TAnimatedTexture: true for an animated texture, with its current frame's
// texture in frame (empty when it has no current frame).
bool AnimatedTextureFrame(const std::shared_ptr<TTexture>& texture, std::shared_ptr<TTexture>& frame);

// The animated texture's answer for AnimatedTextureFrame; null puts back
// "no texture is animated".
using TAnimatedTextureFrameHook = bool (*)(const std::shared_ptr<TTexture>& texture,
                                           std::shared_ptr<TTexture>& frame);
void SetAnimatedTextureFrameHook(TAnimatedTextureFrameHook hook);

}  // namespace VK50
