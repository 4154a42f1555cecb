/*
 * Keeps one shared pool of glyph pages for every FreeType font. PlaceGlyphImage puts an image on
 * the first existing page with room, else on a new page sized for it. TFreeTypeMvecFont wraps a
 * TFreeTypeFont and turns each rasterised glyph into glyph data with its page position, placing it
 * the first time its index is asked for. Outline glyphs are placed per glyph object returned by
 * the inner font.
 */
#include "core/text/TFreeTypeMvecFont.h"

#include "core/foundation/TRect.h"
#include "core/render/TDynamicTextureAtlas.h"
#include "core/render/TSurfaceTexture.h"

namespace VK50 {

namespace {

std::vector<std::unique_ptr<TDynamicTextureAtlas>>& Pages() {
  // A function-local static, created on first use and shared by all fonts.
  static std::vector<std::unique_ptr<TDynamicTextureAtlas>> pages;
  return pages;
}

bool PlaceIn(TDynamicTextureAtlas& atlas, int width, int height, const std::uint32_t* pixels, int& x, int& y,
             std::shared_ptr<TTexture>& page) {
  TRect rect;
  // Outputs are written only on success.
  if (!atlas.GetTexture() || !atlas.Allocate(width, height, rect)) return false;
  if (!atlas.CopyPixels(rect, pixels)) return false;
  x = rect.left;
  y = rect.top;
  page = atlas.GetTexture();
  return true;
}

}  // namespace

const std::vector<std::unique_ptr<TDynamicTextureAtlas>>& GetGlyphPages() { return Pages(); }

void ClearGlyphPages() { Pages().clear(); }

bool PlaceGlyphImage(int width, int height, const std::uint32_t* pixels, int& x, int& y,
                     std::shared_ptr<TTexture>& page) {
  for (const std::unique_ptr<TDynamicTextureAtlas>& atlas : Pages()) {
    if (PlaceIn(*atlas, width, height, pixels, x, y, page)) return true;
    // An image that does not fit an empty page fits no new page either.
    if (atlas->GetUsedArea() == 0) return false;
  }
  int pageWidth = 0;
  int pageHeight = 0;
  if (!GetGlyphPageSize(width, height, pageWidth, pageHeight)) return false;
  // A page above the standard size must also fit the device's maximum texture size.
  if ((pageWidth > kGlyphPageSize || pageHeight > kGlyphPageSize) &&
      (pageWidth > GetMaxTextureSize() || pageHeight > GetMaxTextureSize())) {
    return false;
  }
  // The new page stays in the pool even if the image then fails to copy.
  Pages().push_back(std::make_unique<TDynamicTextureAtlas>(pageWidth, pageHeight));
  return PlaceIn(*Pages().back(), width, height, pixels, x, y, page);
}

TFreeTypeMvecFont::TFreeTypeMvecFont(std::shared_ptr<TFreeTypeFontManager> manager) : mFont(std::move(manager)) {}

bool TFreeTypeMvecFont::Load(const TString& path, int size) {
  if (!mFont.Load(path, size)) return false;
  SetName(path);
  SetSize(size);
  return true;
}

std::unique_ptr<TGlyphData> TFreeTypeMvecFont::Place(const TFreeTypeGlyph& glyph) {
  auto placed = std::make_unique<TGlyphData>();
  placed->xOffset = glyph.xOffset;
  placed->yOffset = glyph.yOffset;
  placed->advance = glyph.advance;
  // A blank gets metrics only, with no page.
  if (glyph.pixels.empty()) return placed;
  int x = 0;
  int y = 0;
  if (!PlaceGlyphImage(glyph.width, glyph.height, glyph.pixels.data(), x, y, placed->page)) return nullptr;
  placed->x = static_cast<float>(x);
  placed->y = static_cast<float>(y);
  placed->width = static_cast<float>(glyph.width);
  placed->height = static_cast<float>(glyph.height);
  return placed;
}

int TFreeTypeMvecFont::GetGlyphIndex(std::uint32_t codePoint) { return Placed(mFont.GetGlyphIndex(codePoint)); }

int TFreeTypeMvecFont::GetMissingGlyphIndex() { return Placed(mFont.GetMissingGlyphIndex()); }

int TFreeTypeMvecFont::Placed(int index) {
  if (index < 0) return -1;
  const auto slot = static_cast<std::size_t>(index);
  // Grows the vector with empty slots up to the index.
  if (mGlyphs.size() <= slot) mGlyphs.resize(slot + 1);
  // A failed placement leaves the slot empty, so it is tried again on the next call.
  if (!mGlyphs[slot]) mGlyphs[slot] = Place(mFont.GetGlyph(index));
  return mGlyphs[slot] ? index : -1;
}

const TGlyphData* TFreeTypeMvecFont::GetOutlineGlyph(std::uint32_t codePoint, float thickness) {
  const TFreeTypeGlyph* glyph = mFont.GetOutlineGlyph(codePoint, thickness);
  if (glyph == nullptr) return nullptr;
  // Keyed by the inner glyph's address, which stays valid because the inner font keeps each
  // outline glyph until it is destroyed. A failed placement is retried on later calls.
  std::unique_ptr<TGlyphData>& placed = mOutlineGlyphs[glyph];
  if (!placed) placed = Place(*glyph);
  return placed.get();
}

}  // namespace VK50
