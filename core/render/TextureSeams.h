// Texture kinds the renderer resolves before binding whose classes do not
// exist yet: texture proxies (a named rectangle of an atlas page) and
// animated textures (frame sets). Until they do, no texture is either kind.
#pragma once

#include <memory>

namespace VK50 {

class TTexture;

// TProxyTexture: the page texture of a proxy; empty for every other texture.
std::shared_ptr<TTexture> ProxyTexturePage(const std::shared_ptr<TTexture>& texture);
// TAnimatedTexture: true for an animated texture, with its current frame's
// texture in frame (empty when it has no current frame).
bool AnimatedTextureFrame(const std::shared_ptr<TTexture>& texture, std::shared_ptr<TTexture>& frame);

}  // namespace VK50
