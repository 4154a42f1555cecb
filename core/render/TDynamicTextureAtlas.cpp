/*
 * Packs blocks into one page with a skyline. The constructor starts a single segment inside the
 * one-pixel border, and Fit finds the top a block would stand at from a given segment. Allocate
 * takes the fit with the lowest bottom, raises the skyline over the block, trims the segments it
 * covers and merges level neighbours. CopyPixels then writes the block's pixels under the
 * renderer's lock, leaving out the spacing pixel Allocate added.
 */
#include "core/render/TDynamicTextureAtlas.h"

#include <algorithm>

#include "core/foundation/TruncateToInt32.h"
#include "core/render/TRenderer.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"

namespace VK50 {

TDynamicTextureAtlas::TDynamicTextureAtlas(int width, int height) : mWidth(width), mHeight(height) {
  // Starts at (1, 1) and spans width - 2, keeping the border pixel free on every side.
  mSkyline.push_back({1, 1, static_cast<float>(width - 2)});
  mTexture = TSurfaceTexture::CreateEmpty(width, height, true, 0, false);
}

TDynamicTextureAtlas::~TDynamicTextureAtlas() = default;

int TDynamicTextureAtlas::Fit(std::size_t i, int w, int h) const {
  const int x = TruncateToInt32(mSkyline[i].x);
  if (x + w > mWidth - 1) return -1;
  int y = TruncateToInt32(mSkyline[i].y);
  int remaining = w;
  for (std::size_t j = i; j < mSkyline.size(); ++j) {
    y = std::max(y, TruncateToInt32(mSkyline[j].y));
    // Each segment the block crosses can raise its top; a top that pushes the bottom past height -
    // 1 rejects this start.
    if (y + h > mHeight - 1) return -1;
    remaining -= TruncateToInt32(mSkyline[j].width);
    if (remaining < 1) return y;
  }
  // The segments reach the right border, which x + w stays within.
  return -1;
}

bool TDynamicTextureAtlas::Allocate(int w, int h, TRect& rect) {
  // Spacing is counted in the block, so the rectangle and the used area include the empty pixel.
  w += mSpacing;
  h += mSpacing;
  rect = TRect(0, 0, w, h);
  std::size_t best = mSkyline.size();
  int bestBottom = 0, bestWidth = 0;
  for (std::size_t i = 0; i < mSkyline.size(); ++i) {
    const int y = Fit(i, w, h);
    if (y < 0) continue;
    const int bottom = y + h;
    const int width = TruncateToInt32(mSkyline[i].width);
    // The lowest bottom wins, with the narrower start segment breaking ties; 256 wide,
    // Allocate(10, 12) gives w 11, h 13 and rect (1, 1, 12, 14).
    if (best == mSkyline.size() || bottom < bestBottom || (bottom == bestBottom && width < bestWidth)) {
      best = i;
      bestBottom = bottom;
      bestWidth = width;
      rect = TRect(TruncateToInt32(mSkyline[i].x), y, TruncateToInt32(mSkyline[i].x) + w, y + h);
    }
  }
  if (best == mSkyline.size()) return false;

  mSkyline.insert(mSkyline.begin() + static_cast<std::ptrdiff_t>(best),
                  TSegment{static_cast<float>(rect.left), static_cast<float>(rect.bottom), static_cast<float>(w)});
  // Segments under the new one are shifted right and shrunk, and removed when nothing is left; in
  // the example {1, 1, 254} becomes {12, 1, 243}.
  for (std::size_t i = best + 1; i < mSkyline.size();) {
    const TSegment& previous = mSkyline[i - 1];
    TSegment& segment = mSkyline[i];
    const float end = previous.x + previous.width;
    if (segment.x >= end) break;
    const float overlap = end - segment.x;
    segment.x += overlap;
    segment.width -= overlap;
    if (segment.width > 0) break;
    mSkyline.erase(mSkyline.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (std::size_t i = 0; i + 1 < mSkyline.size();) {
    if (mSkyline[i].y == mSkyline[i + 1].y) {
      mSkyline[i].width += mSkyline[i + 1].width;
      mSkyline.erase(mSkyline.begin() + static_cast<std::ptrdiff_t>(i + 1));
    } else {
      ++i;
    }
  }
  mUsedArea += w * h;
  return true;
}

bool TDynamicTextureAtlas::CopyPixels(const TRect& rect, const std::uint32_t* pixels) {
  if (!mTexture || !mTexture->GetData()) return false;
  TMutexLock lock(TRenderer::GetInstance()->GetLock());
  return mTexture->GetData()->CopyRect(rect.left, rect.top, rect.right - rect.left - mSpacing,
                                       rect.bottom - rect.top - mSpacing, pixels);
}

}  // namespace VK50
