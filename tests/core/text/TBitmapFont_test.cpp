/*
 * Tests that a bitmap font built from a name and description text takes its size from the "~20" in
 * the name. It takes its metrics and glyphs from the description, and each glyph's page index
 * becomes the loaded page itself.
 */
#include "core/text/TBitmapFont.h"

#include <gtest/gtest.h>

#include <string>

using namespace VK50;

namespace {

std::string Description(const std::string& header) {
  return header +
         "\ncommon lineHeight=20 base=16 scaleW=256 scaleH=256 pages=1\npage id=0 file=\"x_0.png\"\nchars count=2\n"
         "char id=65 x=1 y=2 width=10 height=12 xoffset=1 yoffset=3 xadvance=10 page=0 chnl=15\n"
         "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15\n";
}

TEST(BitmapFont, GlyphsTakeTheDescriptionsMetricsAndPages) {
  const std::string text = Description("info charSpacing=2");
  TBitmapFont font("fonts/x~20", text.data(), text.size());
  EXPECT_EQ(font.GetSize(), 20);
  EXPECT_EQ(font.GetLineHeight(), 20.0f);
  EXPECT_EQ(font.GetBase(), 16.0f);
  const int a = font.GetGlyphIndex('A');
  ASSERT_GE(a, 0);
  // A charSpacing of 2 turns the advance of 10 into 12.
  EXPECT_EQ(font.GetGlyph(a).advance, 12.0f);
  EXPECT_EQ(font.GetGlyph(a).yOffset, 3.0f - 20.0f);
  EXPECT_EQ(font.GetGlyph(a).x, 1.0f);
  EXPECT_EQ(font.GetGlyph(a).width, 10.0f);
  ASSERT_EQ(font.GetPages().size(), 1u);
  EXPECT_EQ(font.GetGlyph(a).page, font.GetPages()[0]);
  EXPECT_EQ(font.GetGlyphIndex(160), font.GetGlyphIndex(32));
  EXPECT_EQ(font.GetGlyphIndex('B'), -1);
  // SnapPosition returns 3.25 unchanged here.
  EXPECT_EQ(font.GetGlyph(a).SnapPosition(3.25f), 3.25f);
}

TEST(BitmapFont, ABadHeaderGivesAFontWithoutGlyphs) {
  const std::string text = Description("info charSpacing=x");
  TBitmapFont font("fonts/y~20", text.data(), text.size());
  // The charSpacing parse failure stops the read before any glyph, so lookups give -1.
  EXPECT_EQ(font.GetGlyphCount(), 0);
  EXPECT_EQ(font.GetGlyphIndex('A'), -1);
}

}  // namespace
