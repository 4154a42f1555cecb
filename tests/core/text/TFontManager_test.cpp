#include "core/text/TFontManager.h"

#include <list>
#include <utility>
#include <string>
#include <vector>

#include "tests/common/RenderTestSupport.h"
#include "tests/common/TempGameFolder.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/TFile.h"
#include "core/render/TDynamicTextureAtlas.h"
#include "core/text/TFreeTypeMvecFont.h"
#include "platform/posix/test_api.h"

namespace VK50::testing {
namespace {

// A bitmap font description with a line height of size and two glyphs, "A"
// (advance size / 2) and the blank.
std::string FntText(int size, const std::string& header = "info face=\"Arial\"") {
  return header + "\ncommon lineHeight=" + std::to_string(size) + " base=" + std::to_string(size - 4) +
         " scaleW=256 scaleH=256 pages=1\npage id=0 file=\"arial_0.png\"\nchars count=2\n" +
         "char id=65 x=1 y=2 width=10 height=12 xoffset=1 yoffset=3 xadvance=" + std::to_string(size / 2) +
         " page=0 chnl=15\nchar id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15\n";
}

// The renderer for page textures; bitmap font files registered as memory
// files; the Arial TrueType and OpenType files of the asset folder hidden
// unless a test wants them.
class FontManagerTest : public RenderTest {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override {
    ClearGlyphPages();
    ResetFileSystem();
    RenderTest::TearDown();
  }

  void AddFnt(const std::string& name, const std::string& text) {
    mTexts.push_back(text);
    RegisterMemoryFile(name.c_str(), mTexts.back().data(), static_cast<unsigned long>(mTexts.back().size()));
  }
  static void HideArialOutlines() { LoadHiddenNameList("fonts/arial.ttf fonts/arial.otf"); }

  std::list<std::string> mTexts;  // registered memory files stay where they are
  TFontManager mFonts;
};

TEST_F(FontManagerTest, NearestRegisteredSizeIsSharedAcrossRequests) {
  struct Case {
    std::vector<int> sizes;
    int request;
    const char* loaded;
  };
  const Case cases[] = {
      {{20, 40}, 24, "fonts/arial~40"},  // 40 is at most twice 24
      {{20, 60}, 24, "fonts/arial~20"},  // 60 is more than twice 24
  };
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    TFontManager fonts;
    HideArialOutlines();
    for (int size : cases[c].sizes) AddFnt("fonts/arial~" + std::to_string(size) + ".fnt", FntText(size));
    fonts.ScanFontDirectory();
    std::shared_ptr<TMvecFont> font = fonts.GetFont("fonts/arial", cases[c].request);
    ASSERT_TRUE(font);
    EXPECT_STREQ(font->GetName().Data(), cases[c].loaded);
    EXPECT_EQ(font->GetSize(), static_cast<int>(font->GetLineHeight()));
    EXPECT_EQ(fonts.GetFont("fonts/arial~24", 99), font);
    ResetFileSystem();
    mTexts.clear();
  }
  // Nothing smaller and the larger size more than twice the request: no font.
  HideArialOutlines();
  AddFnt("fonts/arial~30.fnt", FntText(30));
  mFonts.ScanFontDirectory();
  EXPECT_FALSE(mFonts.GetFont("fonts/arial", 12));
}

TEST_F(FontManagerTest, ExactFileUnknownNamesAndTheSecondRequest) {
  HideArialOutlines();
  AddFnt("fonts/arial~20.fnt", FntText(20));
  AddFnt("fonts/title~18.fnt", FntText(18));
  mFonts.ScanFontDirectory();
  EXPECT_EQ(mFonts.GetRegisteredSizes().count("fonts/arial"), 1u);

  // A file named exactly by the key is taken even though its size differs.
  std::shared_ptr<TMvecFont> title = mFonts.GetFont("fonts/title.fnt", 18);
  ASSERT_TRUE(title);
  EXPECT_EQ(title->GetLineHeight(), 18.0f);

  // A base name without registered sizes falls back to Arial's.
  std::shared_ptr<TMvecFont> other = mFonts.GetFont("fonts/gothic", 22);
  ASSERT_TRUE(other);
  EXPECT_STREQ(other->GetName().Data(), "fonts/arial~20");

  // Later requests do not touch files: the memory files are gone.
  ResetFileSystem();
  EXPECT_EQ(mFonts.GetFont("fonts/gothic", 22), other);
  EXPECT_EQ(mFonts.GetFont("fonts/title~18", 0), title);
}

TEST_F(FontManagerTest, DefaultNamesFallBackToTheTrueTypeFiles) {
  // The asset folder links DejaVu Sans as fonts/default.ttf and fonts/arial.ttf.
  std::shared_ptr<TMvecFont> font = mFonts.GetFont("fonts/default.mvec", 16);
  ASSERT_TRUE(font);
  EXPECT_STREQ(font->GetName().Data(), "fonts/default.ttf");
  EXPECT_EQ(font->GetLineHeight(), 16.0f);
  EXPECT_EQ(font->GetScale(), 1.0f);

  std::shared_ptr<TMvecFont> fallback = mFonts.GetFont("__DEFAULT", 18);
  ASSERT_TRUE(fallback);
  EXPECT_STREQ(fallback->GetName().Data(), "fonts/arial.ttf");
  EXPECT_EQ(fallback->GetLineHeight(), 18.0f);
  EXPECT_EQ(mFonts.GetFont("__DEFAULT", 18), fallback);
  EXPECT_NE(mFonts.GetFont("__DEFAULT", 20), fallback);
}

TEST_F(FontManagerTest, AnUnreadableFontFileFallsBackAndIsNamedOnce) {
  TFile real;
  ASSERT_TRUE(real.Open("fonts/arial.ttf", 0));
  std::string arial(static_cast<std::size_t>(real.GetLength()), '\0');
  ASSERT_EQ(real.Read(arial.data(), static_cast<unsigned>(arial.size())), arial.size());
  real.Close();
  const std::pair<const char*, std::string> files[] = {
      {"fonts/garbage.ttf", std::string(3000, 'g')},
      {"fonts/truncated.ttf", arial.substr(0, 4096)},
      {"fonts/empty.ttf", std::string()},
  };
  TempGameFolder folder;
  folder.Write("assets/fonts/arial.ttf", arial);
  for (const auto& [file, bytes] : files) folder.Write(std::string("assets/") + file, bytes);
  platform_test::CaptureDebugOutput(true);
  platform_test::TakeDebugOutput();
  for (const auto& [file, bytes] : files) {
    SCOPED_TRACE(file);
    const std::string base = std::string(file).substr(0, std::string(file).size() - 4);
    std::shared_ptr<TMvecFont> font = mFonts.GetFont(base.c_str(), 16);
    ASSERT_TRUE(font);
    EXPECT_STREQ(font->GetName().Data(), "fonts/arial.ttf");
    ASSERT_TRUE(mFonts.GetFont(base.c_str(), 20));
    int lines = 0;
    for (const std::string& line : platform_test::TakeDebugOutput())
      lines += line.find(std::string("TFontManager: font file ") + file + " cannot be read") == 0;
    EXPECT_EQ(lines, 1);
  }
  platform_test::CaptureDebugOutput(false);
}

TEST_F(FontManagerTest, FreeTypeGlyphsArePlacedInSharedPages) {
  std::shared_ptr<TMvecFont> font = mFonts.GetFont("fonts/default", 24);
  ASSERT_TRUE(font);
  std::shared_ptr<TMvecFont> small = mFonts.GetFont("fonts/default", 12);
  ASSERT_TRUE(small);
  ASSERT_NE(font, small);

  const int a = font->GetGlyphIndex('A');
  const int w = font->GetGlyphIndex('W');
  const int smallA = small->GetGlyphIndex('A');
  ASSERT_GE(a, 0);
  ASSERT_GE(w, 0);
  ASSERT_GE(smallA, 0);
  const TGlyphData& glyphA = font->GetGlyph(a);
  ASSERT_TRUE(glyphA.page);
  EXPECT_EQ(glyphA.page, font->GetGlyph(w).page);
  EXPECT_EQ(glyphA.page, small->GetGlyph(smallA).page);
  ASSERT_EQ(GetGlyphPages().size(), 1u);
  EXPECT_EQ(GetGlyphPages()[0]->GetWidth(), 512);
  // Glyph images do not overlap; each uses its size plus the page's spacing.
  const TGlyphData& glyphW = font->GetGlyph(w);
  const TGlyphData& glyphSmall = small->GetGlyph(smallA);
  EXPECT_EQ(GetGlyphPages()[0]->GetUsedArea(),
            static_cast<int>((glyphA.width + 1) * (glyphA.height + 1) + (glyphW.width + 1) * (glyphW.height + 1) +
                             (glyphSmall.width + 1) * (glyphSmall.height + 1)));
  // A capital at 24 pixels is most of the height, above the baseline; its
  // advance is a little over half the size.
  EXPECT_GT(glyphA.height, 12.0f);
  EXPECT_LT(glyphA.height, 24.0f);
  EXPECT_GT(glyphA.advance, 12.0f);
  EXPECT_LT(glyphA.advance, 20.0f);
  EXPECT_GT(glyphA.width, glyphSmall.width);
  EXPECT_LT(glyphA.yOffset, 0.0f);

  const int blank = font->GetGlyphIndex(' ');
  ASSERT_GE(blank, 0);
  EXPECT_FALSE(font->GetGlyph(blank).page);
  EXPECT_EQ(font->GetGlyph(blank).width, 0.0f);
  EXPECT_GT(font->GetGlyph(blank).advance, 0.0f);
  EXPECT_EQ(font->GetGlyphIndex(160), blank);
  EXPECT_EQ(font->GetGlyphIndex(0xE000), -1);

  const TGlyphData* outline = font->GetOutlineGlyph('A', 2.0f);
  ASSERT_NE(outline, nullptr);
  EXPECT_GT(outline->width, glyphA.width);
  EXPECT_EQ(font->GetOutlineGlyph('A', 2.2f), outline);
}

TEST_F(FontManagerTest, GlyphPagesGrowForLargeImagesAndRefuseTooLarge) {
  std::vector<std::uint32_t> pixels(600 * 10, 0xffffffffu);
  int x = 0;
  int y = 0;
  std::shared_ptr<TTexture> page;
  ASSERT_TRUE(PlaceGlyphImage(600, 10, pixels.data(), x, y, page));
  ASSERT_EQ(GetGlyphPages().size(), 1u);
  EXPECT_EQ(GetGlyphPages()[0]->GetWidth(), 1024);
  EXPECT_EQ(GetGlyphPages()[0]->GetHeight(), 512);
  std::vector<std::uint32_t> huge(3000 * 4, 0xffffffffu);
  EXPECT_FALSE(PlaceGlyphImage(3000, 4, huge.data(), x, y, page));
  EXPECT_EQ(GetGlyphPages().size(), 1u);
}

}  // namespace
}  // namespace VK50::testing
