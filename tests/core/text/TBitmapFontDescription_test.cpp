/*
 * Tests for the parser of text bitmap font descriptions and for the font file name splitter. Parse
 * reads the info, common, page, chars and char lines in order. It stops at the first bad line and
 * keeps the glyphs read so far, and it reports false when the read stopped early.
 * ParseFontFileName splits a "base~size.fnt" name into its base and its size.
 */
#include "core/text/TBitmapFontDescription.h"

#include <gtest/gtest.h>

#include <string>

using namespace VK50;

namespace {

const char kCommon[] = "common lineHeight=20 base=16 scaleW=256 scaleH=256 pages=2 packed=0\n";
const char kPages[] = "page id=0 file=\"arial~20_0.png\"\npage id=1 file=\"arial~20_1.png\"\n";
// Id 65 appears twice and one of those lines ends in CRLF. The count of 3 includes the duplicate.
const char kChars[] =
    "chars count=3\n"
    "char id=32   x=0   y=0   width=0  height=0  xoffset=0  yoffset=16 xadvance=5  page=0 chnl=15\n"
    "char id=65   x=10  y=20  width=11 height=14 xoffset=-1 yoffset=3  xadvance=12 page=1 chnl=15\r\n"
    "char id=65   x=30  y=20  width=11 height=14 xoffset=0  yoffset=3  xadvance=13 page=0 chnl=15\n"
    "kernings count=1\nkerning first=65 second=65 amount=-1\n";

// The header stands for the info line. By default the rest is a complete description.
std::string Fnt(const std::string& header, const std::string& rest = std::string(kCommon) + kPages + kChars) {
  return header + "\n" + rest;
}

bool Parse(TBitmapFontDescription& font, const std::string& text) { return font.Parse(text.data(), text.size()); }

}  // namespace

TEST(BitmapFontDescription, ReadsPagesAndGlyphs) {
  TBitmapFontDescription font;
  ASSERT_TRUE(Parse(font, Fnt("info face=\"Arial\" size=20")));
  EXPECT_EQ(font.GetLineHeight(), 20.0f);
  EXPECT_EQ(font.GetBase(), 16.0f);
  ASSERT_EQ(font.GetPageNames().size(), 2u);
  // Page file names get the "fonts/" folder in front.
  EXPECT_STREQ(font.GetPageNames()[1].Data(), "fonts/arial~20_1.png");
  EXPECT_EQ(font.GetGlyphCount(), 3);

  // A repeated id refers to its last line; the no-break space is the blank.
  const TBitmapGlyph& a = font.GetGlyph(font.GetGlyphIndex('A'));
  EXPECT_EQ(font.GetGlyphIndex('A'), 2);
  EXPECT_EQ(a.x, 30.0f);
  // The stored y offset is the file's yoffset less the line height: 3 - 20 = -17.
  EXPECT_EQ(a.yOffset, 3.0f - 20.0f);
  EXPECT_EQ(a.advance, 13.0f);
  EXPECT_EQ(a.page, 0);
  // Code point 160 maps to the same glyph as the space.
  EXPECT_EQ(font.GetGlyphIndex(160), font.GetGlyphIndex(32));
  EXPECT_EQ(font.GetGlyphIndex('B'), -1);

  TBitmapFontDescription spaced;
  ASSERT_TRUE(Parse(spaced, Fnt("info face=\"Arial\" charSpacing=2 size=20")));
  // charSpacing is added to every advance: 13 + 2 = 15 and 5 + 2 = 7.
  EXPECT_EQ(spaced.GetGlyph(spaced.GetGlyphIndex('A')).advance, 15.0f);
  EXPECT_EQ(spaced.GetGlyph(spaced.GetGlyphIndex(' ')).advance, 7.0f);
}

TEST(BitmapFontDescription, BadLinesStopTheReadKeepingWhatCameBefore) {
  const std::string common = kCommon;
  const std::string pages = kPages;
  const std::string twoChars =
      "chars count=2\n"
      "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=16 xadvance=5 page=0 chnl=15\n";
  const struct {
    const char* what;
    std::string text;
    // The number of glyphs kept before the read stopped.
    int glyphs;
  } kCases[] = {
      {"charSpacing not a number", Fnt("info charSpacing=x"), 0},
      {"empty file", "", 0},
      {"no common line", Fnt("info", ""), 0},
      {"common line short of pages", Fnt("info", "common lineHeight=20 base=16 scaleW=256 scaleH=256\n"), 0},
      {"page count above the cap", Fnt("info", "common lineHeight=20 base=16 scaleW=1 scaleH=1 pages=100000000\n"), 0},
      {"negative page count", Fnt("info", "common lineHeight=20 base=16 scaleW=1 scaleH=1 pages=-1\n"), 0},
      {"page id outside the count", Fnt("info", common + "page id=0 file=\"a.png\"\npage id=2 file=\"b.png\"\n" + kChars), 0},
      {"negative page id", Fnt("info", common + "page id=-1 file=\"a.png\"\n"), 0},
      {"page line without file", Fnt("info", common + "page id=0\n"), 0},
      {"missing chars line", Fnt("info", common + pages), 0},
      {"glyph line without chnl",
       Fnt("info", common + pages + twoChars +
                       "char id=65 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=5 page=0\n"),
       1},
      {"glyph page outside the count",
       Fnt("info", common + pages + twoChars +
                       "char id=65 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=5 page=7 chnl=0\n"),
       1},
      {"more glyphs counted than given", Fnt("info", common + pages + twoChars), 1},
      {"huge numbers",
       Fnt("info", common + pages + twoChars +
                       "char id=99999999999 x=-99999999999 y=0 width=1 height=1 xoffset=0 yoffset=0 "
                       "xadvance=2147483647 page=0 chnl=0\n"),
       2},
  };
  for (const auto& c : kCases) {
    TBitmapFontDescription font;
    const bool complete = font.Parse(c.text.data(), c.text.size());
    EXPECT_EQ(font.GetGlyphCount(), c.glyphs) << c.what;
    // Only cases that stopped early must report false. The huge numbers case reads both glyphs and
    // its result is not checked.
    if (c.glyphs < 2) {
      EXPECT_FALSE(complete) << c.what;
    }
    for (int i = 0; i < font.GetGlyphCount(); ++i) {
      EXPECT_GE(font.GetGlyph(i).page, 0) << c.what;
      // Whatever was kept, every glyph's page indexes a real page name.
      EXPECT_LT(static_cast<std::size_t>(font.GetGlyph(i).page), font.GetPageNames().size()) << c.what;
    }
  }
}

TEST(BitmapFontDescription, FontFileNames) {
  const std::string longName = "fonts/" + std::string(300, 'n');
  const struct {
    std::string name;
    std::string base;
    int size;
  } kCases[] = {
      {"fonts/arial~24.fnt", "fonts/arial", 24},
      {"fonts/arial.fnt", "fonts/arial", 0},
      {"fonts/arial~x.fnt", "fonts/arial~x", 0},
      {"fonts/big~99999999999.fnt", "fonts/big", 2147483647},
      {longName + "~40.fnt", longName, 40},
      {longName + ".fnt", longName, 0},
  };
  for (const auto& c : kCases) {
    TString base;
    // Starting at -1 shows the size is always written, even when it is 0.
    int size = -1;
    ParseFontFileName(c.name.c_str(), base, size);
    EXPECT_STREQ(base.Data(), c.base.c_str()) << c.name;
    EXPECT_EQ(size, c.size) << c.name;
  }
}
