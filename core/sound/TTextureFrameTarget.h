// TTextureFrameTarget: a movie frame target over a texture. Pictures go into
// the texture's surface through its texture data's pixel write, under the
// renderer lock, so the movie texture is rewritten from the processor side
// for every new picture.
//
// Rules:
// - Main thread. The texture is a surface texture of the movie's size
//   (normally dynamic, kind 2); any other texture takes no pixels.
// - While the device is lost the dynamic surface does not exist and the
//   write answers false; the movie's owner writes the frame again after the
//   device comes back.
#pragma once

#include <memory>

#include "core/render/TTexture.h"
#include "core/sound/TVideoDecoderData.h"

namespace VK50 {

class TTextureFrameTarget : public TVideoFrameTarget {
 public:
  TTextureFrameTarget() = default;
  explicit TTextureFrameTarget(std::shared_ptr<TTexture> texture) : mTexture(std::move(texture)) {}

  void SetTexture(std::shared_ptr<TTexture> texture) { mTexture = std::move(texture); }
  const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }

  int GetWidth() const override;
  int GetHeight() const override;
  bool WritePixels(int width, int height, const std::uint32_t* pixels) override;

 private:
  std::shared_ptr<TTexture> mTexture;
};

}  // namespace VK50
