/*
 * Builds a bitmap font from a parsed description: page textures are looked up once per page name,
 * then each described glyph is copied into glyph data that holds its page's texture. Character
 * lookups go to the description's index map.
 */
#include "core/text/TBitmapFont.h"

#include "core/foundation/TruncateToInt32.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"

namespace VK50 {

float TBitmapGlyphData::SnapPosition(float x) const { return SnapToDevicePixel(x); }

TBitmapFont::TBitmapFont(const TString& name, const char* text, std::size_t size) {
  mDescription.Parse(text, size);
  mLineHeight = mDescription.GetLineHeight();
  mBase = mDescription.GetBase();
  SetName(name);
  // The TFont size is the line height truncated, so a line height of 31 gives size 31.
  SetSize(TruncateToInt32(mLineHeight));
  for (const TString& pageName : mDescription.GetPageNames()) {
    // Empty names, which are page ids no page line filled, get a null texture.
    mPages.push_back(pageName.ByteLength() == 0 ? nullptr : TTexture::GetTexture(pageName));
  }
  mGlyphs.reserve(static_cast<std::size_t>(mDescription.GetGlyphCount()));
  for (int i = 0; i < mDescription.GetGlyphCount(); ++i) {
    const TBitmapGlyph& from = mDescription.GetGlyph(i);
    TBitmapGlyphData glyph;
    glyph.x = from.x;
    glyph.y = from.y;
    glyph.width = from.width;
    glyph.height = from.height;
    glyph.xOffset = from.xOffset;
    glyph.yOffset = from.yOffset;
    glyph.advance = from.advance;
    // The description has already limited each glyph's page to the page count, so this index stays
    // within mPages.
    glyph.page = mPages[static_cast<std::size_t>(from.page)];
    mGlyphs.push_back(glyph);
  }
}

int TBitmapFont::GetGlyphIndex(std::uint32_t codePoint) { return mDescription.GetGlyphIndex(codePoint); }

}  // namespace VK50
