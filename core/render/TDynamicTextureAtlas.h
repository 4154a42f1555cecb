// TDynamicTextureAtlas: one texture page filled at run time, block by block,
// with nothing ever freed: the glyph cache of the font renderer asks it for
// room for each new glyph and writes the glyph's pixels there. Room is found
// with a skyline packer: the skyline is the lowest free height over each
// stretch of the page, as segments lying left to right without gaps.
//
// Rules:
// - A one-pixel border stays free around the page, and one empty pixel is
//   kept to the right of and below every block: the rectangle Allocate hands
//   back includes that pixel, and CopyPixels takes it away again.
// - Once the page is full Allocate fails; the caller decides what to do.
// - Not thread-safe: one owner uses it (the main thread). CopyPixels writes
//   through the page's texture data and takes the renderer's lock for it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/TRect.h"

namespace VK50 {

class TSurfaceTexture;

class TDynamicTextureAtlas {
 public:
  struct TSegment {
    float x, y, width;
  };

  // The page is an empty texture with alpha, not registered by name.
  TDynamicTextureAtlas(int width, int height);
  virtual ~TDynamicTextureAtlas();
  TDynamicTextureAtlas(const TDynamicTextureAtlas&) = delete;
  TDynamicTextureAtlas& operator=(const TDynamicTextureAtlas&) = delete;

  // Room for a w x h block, spacing included in the rectangle; false when the
  // page has none left.
  bool Allocate(int w, int h, TRect& rect);
  // Writes (right - left - spacing) x (bottom - top - spacing) 32-bit pixels
  // at (left, top); false without a page or when the write is refused.
  bool CopyPixels(const TRect& rect, const std::uint32_t* pixels);

  const std::vector<TSegment>& GetSkyline() const { return mSkyline; }
  const std::shared_ptr<TSurfaceTexture>& GetTexture() const { return mTexture; }
  int GetUsedArea() const { return mUsedArea; }
  int GetWidth() const { return mWidth; }
  int GetHeight() const { return mHeight; }

 private:
  // The top at which a w x h block stands with its left edge at segment i's
  // x, or -1 when it does not fit there.
  int Fit(std::size_t i, int w, int h) const;

  std::vector<TSegment> mSkyline;
  std::int32_t mWidth;
  std::int32_t mHeight;
  std::int32_t mUsedArea = 0;
  std::int32_t mSpacing = 1;
  std::shared_ptr<TSurfaceTexture> mTexture;
};

}  // namespace VK50
