// A texture of one colour registered under a name in the renderer fixture's
// asset manager, for tests that draw game windows and read back pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "core/render/TAssetManager.h"
#include "core/render/TTexture.h"

inline std::shared_ptr<VK50::TTexture> RegisterSolidTexture(VK50::TAssetManager& assets, const char* name, int w,
                                                            int h, std::uint32_t argb) {
  std::shared_ptr<VK50::TTexture> texture = VK50::TTexture::CreateTexture(w, h, true, 0);
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  EXPECT_TRUE(texture->Lock(pixels, pitch, 2));
  if (pixels == nullptr) return texture;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[y * pitch + x] = argb;
  texture->Unlock();
  assets.RegisterAsset(name, false, texture);
  return texture;
}
