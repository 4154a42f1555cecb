// TBitmapFont: a font read from the text of a ".fnt" description, with one
// page texture ("fonts/" + the file named in the description) per page slot.
// Its size is the line height truncated to an int.
//
// Rules:
// - A description with a bad line gives a font with the glyphs read before
//   it, or none; nothing is logged (TBitmapFontDescription).
// - Page textures are asked for by name when the font is read; a missing
//   image is whatever the texture lookup gives for it.
// - Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/text/TBitmapFontDescription.h"
#include "core/text/TMvecFont.h"

namespace VK50 {

// A bitmap glyph lands on the device's pixel grid.
class TBitmapGlyphData : public TGlyphData {
 public:
  float SnapPosition(float x) const override;
};

class TBitmapFont : public TMvecFont {
 public:
  // name: the name the font is registered under (it becomes the TFont name).
  TBitmapFont(const TString& name, const char* text, std::size_t size);

  float GetLineHeight() override { return mLineHeight; }
  int GetGlyphIndex(std::uint32_t codePoint) override;
  const TGlyphData& GetGlyph(int index) override { return mGlyphs[static_cast<std::size_t>(index)]; }

  int GetGlyphCount() const { return static_cast<int>(mGlyphs.size()); }
  float GetBase() const { return mBase; }
  const std::vector<std::shared_ptr<TTexture>>& GetPages() const { return mPages; }

 private:
  std::vector<std::shared_ptr<TTexture>> mPages;
  std::vector<TBitmapGlyphData> mGlyphs;
  float mLineHeight = 0;
  float mBase = 0;
  // Answers the glyph index of a character id.
  TBitmapFontDescription mDescription;
};

}  // namespace VK50
