// TBitmapFontDescription: what a bitmap font's ".fnt" file (the text form of
// the BMFont format) says: line height, base, the page image names and the
// glyphs with their place in a page. The bitmap font builds on it and looks
// the page images up as textures.
//
// The file is read line by line (a line ends with a line feed):
//   line 1: anything; when it contains "charSpacing" it must go on as
//           "charSpacing=%d", the extra advance of every glyph;
//   "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=%d";
//   pages lines "page id=%d file=%64s" (the file value quoted);
//   "chars count=%d", then count lines "char id=%d x=%d y=%d width=%d
//   height=%d xoffset=%d yoffset=%d xadvance=%d page=%d chnl=%d";
//   anything after the last char line (kerning) is ignored.
// Blanks in these forms match any run of white space, also none; text after
// the last value of a line is ignored.
//
// Rules:
// - The file is outside input. A line that does not read as its form stops
//   the read there: what was read before stays (a font with fewer glyphs or
//   none), nothing is logged. A page count above kMaxBitmapFontPages or below
//   0, and a page id or a glyph's page outside the page count, stop the read
//   the same way, so no page slot outside the array is ever named.
// - Numbers beyond the 32-bit range are held to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "core/foundation/TString.h"

namespace VK50 {

inline constexpr int kMaxBitmapFontPages = 256;

// One glyph: its image's place in its page (page pixels), xOffset from the
// pen to the image's left edge, yOffset from the bottom of the line box to
// the image's top edge (negative upwards), the pen advance, and the page slot.
struct TBitmapGlyph {
  float x = 0, y = 0, width = 0, height = 0;
  float xOffset = 0, yOffset = 0, advance = 0;
  int page = 0;
};

class TBitmapFontDescription {
 public:
  // Reads the text of a ".fnt" file (size bytes, NUL bytes end a line's text).
  // True when the whole description was read; false when a line stopped it.
  bool Parse(const char* text, std::size_t size);

  // The glyph index of a code point (the no-break space counts as a blank),
  // or -1.
  int GetGlyphIndex(std::uint32_t codePoint) const;
  const TBitmapGlyph& GetGlyph(int index) const { return mGlyphs[static_cast<std::size_t>(index)]; }
  int GetGlyphCount() const { return static_cast<int>(mGlyphs.size()); }
  float GetLineHeight() const { return mLineHeight; }
  float GetBase() const { return mBase; }
  int GetCharSpacing() const { return mCharSpacing; }
  // One texture name ("fonts/" + file) per page slot; empty for a slot that
  // no page line filled.
  const std::vector<TString>& GetPageNames() const { return mPageNames; }

 private:
  float mLineHeight = 0;
  float mBase = 0;
  int mCharSpacing = 0;
  std::vector<TString> mPageNames;
  std::vector<TBitmapGlyph> mGlyphs;
  std::map<int, int> mGlyphIndex;
};

// The base name and size of a bitmap font file's asset name: "%[^~]~%d"
// ("fonts/arial~24.fnt" gives "fonts/arial" and 24); a name without "~" and a
// number gives the name up to its first "." and size 0. Names of any length.
void ParseFontFileName(const TString& name, TString& baseName, int& size);

}  // namespace VK50
