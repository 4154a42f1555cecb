#include "core/text/TFreeTypeFont.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace VK50;

namespace {

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A folder holding a link to DejaVu Sans as "sans.ttf" and, when asked, a
// companion file; fonts are opened through raw engine file names.
class FreeTypeFont : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/freetype_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mDir = pattern;
    std::filesystem::create_symlink(kDejaVu, mDir + "/sans.ttf");
    std::ofstream(mDir + "/notafont.ttf") << "not a font";
    mManager = std::make_shared<TFreeTypeFontManager>();
  }
  void TearDown() override { std::filesystem::remove_all(mDir); }

  TString Name(const std::string& leaf) const { return TString(("::" + mDir + "/" + leaf).c_str()); }
  std::unique_ptr<TFreeTypeFont> Load(const std::string& leaf, int size) {
    auto font = std::make_unique<TFreeTypeFont>(mManager);
    if (!font->Load(Name(leaf), size)) return nullptr;
    return font;
  }

  std::string mDir;
  std::shared_ptr<TFreeTypeFontManager> mManager;
};

std::uint64_t CoverageSum(const TFreeTypeGlyph& glyph) {
  std::uint64_t sum = 0;
  for (std::uint32_t pixel : glyph.pixels) {
    EXPECT_EQ(pixel & 0xFFFFFFu, 0xFFFFFFu);
    sum += pixel >> 24;
  }
  return sum;
}

// The coverage sum and metrics of a glyph rendered by FreeType straight from
// the disk file with the same size request.
struct Reference {
  std::uint64_t coverage = 0;
  int width = 0, rows = 0, left = 0, top = 0;
  float advance = 0, descender = 0;
};
Reference RenderDirect(std::uint32_t codePoint, double pixels) {
  Reference r;
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0) return r;
  if (FT_New_Face(library, kDejaVu, 0, &face) == 0) {
    FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_REAL_DIM, static_cast<FT_Long>(pixels * 64),
                               static_cast<FT_Long>(pixels * 64), 72, 72};
    FT_Request_Size(face, &request);
    FT_Load_Glyph(face, FT_Get_Char_Index(face, codePoint), FT_LOAD_DEFAULT);
    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
    const FT_Bitmap& b = face->glyph->bitmap;
    for (unsigned y = 0; y < b.rows; ++y)
      for (unsigned x = 0; x < b.width; ++x) r.coverage += b.buffer[y * b.pitch + x];
    r.width = static_cast<int>(b.width);
    r.rows = static_cast<int>(b.rows);
    r.left = face->glyph->bitmap_left;
    r.top = face->glyph->bitmap_top;
    r.advance = face->glyph->advance.x / 64.0f;
    r.descender = face->size->metrics.descender / 64.0f;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return r;
}

}  // namespace

TEST_F(FreeTypeFont, GlyphsMatchFreeTypeReadingTheFileItself) {
  auto font = Load("sans.ttf", 20);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetLineHeight(), 20.0f);
  EXPECT_EQ(font->GetScale(), 1.0f);

  const int a = font->GetGlyphIndex('A');
  ASSERT_GE(a, 0);
  EXPECT_EQ(font->GetGlyphIndex('A'), a);  // made once
  const TFreeTypeGlyph& glyph = font->GetGlyph(a);
  const Reference ref = RenderDirect('A', 20);
  EXPECT_EQ(CoverageSum(glyph), ref.coverage);
  EXPECT_EQ(glyph.width, ref.width);
  EXPECT_EQ(glyph.height, ref.rows);
  EXPECT_EQ(glyph.xOffset, static_cast<float>(ref.left));
  EXPECT_EQ(glyph.yOffset, ref.descender - static_cast<float>(ref.top));
  EXPECT_EQ(font->GetAdvance(a), ref.advance);
  // DejaVu's "A" is 1401 of 2384 units between ascender and descender.
  EXPECT_NEAR(glyph.advance, 1401.0 * 20 / 2384, 1.0);

  // Twice the size: more than three times the ink (hinting keeps it from
  // being exactly four).
  auto big = Load("sans.ttf", 40);
  ASSERT_NE(big, nullptr);
  const std::uint64_t bigCoverage = CoverageSum(big->GetGlyph(big->GetGlyphIndex('A')));
  EXPECT_EQ(bigCoverage, RenderDirect('A', 40).coverage);
  EXPECT_GT(bigCoverage, 3 * ref.coverage);

  // The blank has an advance and no image; the no-break space is the blank.
  const int blank = font->GetGlyphIndex(' ');
  ASSERT_GE(blank, 0);
  EXPECT_TRUE(font->GetGlyph(blank).pixels.empty());
  EXPECT_EQ(font->GetGlyph(blank).width, 0);
  EXPECT_GT(font->GetAdvance(blank), 0.0f);
  EXPECT_EQ(font->GetGlyphIndex(160), blank);
  // A code point the face lacks has no glyph.
  EXPECT_EQ(font->GetGlyphIndex(0xE000), -1);

  // A glyph too large for any glyph page has none either, and is refused
  // before it is rasterised.
  auto huge = Load("sans.ttf", 5000);
  ASSERT_NE(huge, nullptr);
  EXPECT_EQ(huge->GetGlyphIndex('A'), -1);
  EXPECT_EQ(huge->GetOutlineGlyph('A', 3.0f), nullptr);
  EXPECT_GE(huge->GetGlyphIndex('.'), 0);
}

TEST_F(FreeTypeFont, CompanionScaleSizesTheGlyphs) {
  std::ofstream(mDir + "/sans.ttf.xml") << "<font scale=\"1.5\"/>";
  auto font = Load("sans.ttf", 20);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetScale(), 1.5f);
  EXPECT_EQ(font->GetLineHeight(), 30.0f);
  const Reference ref = RenderDirect('A', 30);
  EXPECT_EQ(CoverageSum(font->GetGlyph(font->GetGlyphIndex('A'))), ref.coverage);

  // A companion that is not a document leaves the scale at 1.
  std::ofstream(mDir + "/sans.ttf.xml", std::ios::trunc) << "<font scale=";
  auto plain = Load("sans.ttf", 20);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetScale(), 1.0f);
}

TEST_F(FreeTypeFont, OutlineGlyphsHoldTheirThickness) {
  auto font = Load("sans.ttf", 20);
  ASSERT_NE(font, nullptr);
  const TFreeTypeGlyph& fill = font->GetGlyph(font->GetGlyphIndex('O'));
  const TFreeTypeGlyph* thin = font->GetOutlineGlyph('O', 0.2f);
  ASSERT_NE(thin, nullptr);
  EXPECT_EQ(font->GetOutlineGlyph('O', 1.0f), thin);  // 0.2 is held to 1
  EXPECT_EQ(font->GetOutlineGlyph('O', 1.4f), thin);  // rounded to 1
  const TFreeTypeGlyph* two = font->GetOutlineGlyph('O', 2.0f);
  ASSERT_NE(two, nullptr);
  EXPECT_NE(two, thin);
  // The stroke reaches the thickness beyond the filled shape on each side.
  EXPECT_NEAR(thin->width, fill.width + 2, 1);
  EXPECT_NEAR(two->width, fill.width + 4, 1);
  EXPECT_NEAR(two->xOffset, fill.xOffset - 2, 1);
  EXPECT_EQ(font->GetOutlineGlyph('O', 1000.0f), font->GetOutlineGlyph('O', 20.0f));  // held to lineHeight
  EXPECT_EQ(font->GetOutlineGlyph(0xE000, 2.0f), nullptr);
}

TEST_F(FreeTypeFont, FacesShareTheFileAndBadFilesFail) {
  {
    auto first = Load("sans.ttf", 20);
    auto second = Load("sans.ttf", 30);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(mManager->GetOpenFileCount(), 1);
    // Reads interleave on the shared handle.
    EXPECT_EQ(CoverageSum(first->GetGlyph(first->GetGlyphIndex('g'))), RenderDirect('g', 20).coverage);
    EXPECT_EQ(CoverageSum(second->GetGlyph(second->GetGlyphIndex('g'))), RenderDirect('g', 30).coverage);
    EXPECT_EQ(CoverageSum(first->GetGlyph(first->GetGlyphIndex('Q'))), RenderDirect('Q', 20).coverage);
  }
  EXPECT_EQ(mManager->GetOpenFileCount(), 0);
  EXPECT_EQ(Load("missing.ttf", 20), nullptr);
  EXPECT_EQ(Load("notafont.ttf", 20), nullptr);
  EXPECT_EQ(mManager->GetOpenFileCount(), 0);
  ASSERT_EQ(mManager->GetFileExtensions().size(), 2u);
  EXPECT_STREQ(mManager->GetFileExtensions()[0].Data(), ".ttf");
}

TEST(GlyphPage, SizeFollowsTheImage) {
  const struct {
    int w, h;
    bool fits;
    int pw, ph;
  } kCases[] = {{10, 10, true, 512, 512},    {512, 20, true, 512, 512},   {513, 20, true, 1024, 512},
                {600, 1500, true, 1024, 2048}, {2049, 10, false, 0, 0}, {10, 4000, false, 0, 0}};
  for (const auto& c : kCases) {
    int pw = 0, ph = 0;
    EXPECT_EQ(GetGlyphPageSize(c.w, c.h, pw, ph), c.fits) << c.w << "x" << c.h;
    if (c.fits) {
      EXPECT_EQ(pw, c.pw);
      EXPECT_EQ(ph, c.ph);
    }
  }
}
