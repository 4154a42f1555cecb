// TFreeTypeMvecFont: a FreeType font (one face at one pixel size) seen
// through the TMvecFont interface. Its glyph images are placed, on first use,
// in the glyph pages shared by every FreeType font of the process
// (TDynamicTextureAtlas pages of 512 x 512 pixels, larger for larger images).
//
// Rules:
// - A glyph whose image cannot be placed has no glyph (-1 or null); the next
//   request tries again. Pages are never released and their space is not
//   reclaimed.
// - Placing needs the renderer's device (the pages are textures).
// - Main thread only.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/text/TFreeTypeFont.h"
#include "core/text/TMvecFont.h"

namespace VK50 {

class TDynamicTextureAtlas;

// The shared glyph pages, in creation order.
const std::vector<std::unique_ptr<TDynamicTextureAtlas>>& GetGlyphPages();
// Places a w x h image of 32-bit pixels in the first page with room, or in a
// new page; false when an empty page has no room for it or the image is too
// large for any page.
bool PlaceGlyphImage(int width, int height, const std::uint32_t* pixels, int& x, int& y,
                     std::shared_ptr<TTexture>& page);
// Drops every glyph page. For tests, which restart the device.
void ClearGlyphPages();

class TFreeTypeMvecFont : public TMvecFont {
 public:
  explicit TFreeTypeMvecFont(std::shared_ptr<TFreeTypeFontManager> manager);

  bool Load(const TString& path, int size);

  float GetLineHeight() override { return mFont.GetLineHeight(); }
  float GetScale() override { return mFont.GetScale(); }
  int GetGlyphIndex(std::uint32_t codePoint) override;
  int GetMissingGlyphIndex() override;
  const TGlyphData& GetGlyph(int index) override { return *mGlyphs[static_cast<std::size_t>(index)]; }
  const TGlyphData* GetOutlineGlyph(std::uint32_t codePoint, float thickness) override;

 private:
  // The placed form of a rasterised glyph; null when it cannot be placed.
  static std::unique_ptr<TGlyphData> Place(const TFreeTypeGlyph& glyph);
  // The inner font's glyph index once its image is placed, else -1.
  int Placed(int index);

  TFreeTypeFont mFont;
  // By the inner font's glyph index; null until placed.
  std::vector<std::unique_ptr<TGlyphData>> mGlyphs;
  std::map<const TFreeTypeGlyph*, std::unique_ptr<TGlyphData>> mOutlineGlyphs;
};

}  // namespace VK50
