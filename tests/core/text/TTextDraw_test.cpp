#include <climits>
#include <string>

#include "tests/common/TextTestSupport.h"
#include "core/text/TFreeTypeFont.h"
#include "core/text/TTextDrawContext.h"

namespace VK50::testing {
namespace {

using TextDrawTest = TextTest;

constexpr std::uint32_t kWhite = 0xffffffffu, kBlack = 0xff000000u, kRed = 0xffff0000u, kGreen = 0xff00ff00u;

// Drawn at (100, 100) in the box font, a line's origin is (101, 120) and the
// glyph at the pen's start covers x 102..109 and y 104..115.
const TRect kFirstGlyph(102, 104, 109, 115);

TEST_F(TextDrawTest, GlyphsLandAtTheLineOriginAndANegativeScaleDrawsNothing) {
  auto text = Text("x");
  struct Case {
    float scale;
    bool absolute;
    TRect lit;
  } cases[] = {
      {1, true, kFirstGlyph},
      {1, false, kFirstGlyph},  // no translation outside windows
      {-1, true, TRect(INT_MAX, INT_MAX, -1, -1)},
      {0, true, TRect(INT_MAX, INT_MAX, -1, -1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    EXPECT_EQ(Lit(Render([&] { text->Draw(100, 100, 768, c.scale, 1, c.absolute); })), c.lit);
  }
  // Inside a window's translation the position is the window's own.
  const d3d9test::Pixels moved = Render([&] {
    mRenderer->SetProjectionOffset(TVec3(50, 20, 0));
    text->Draw(100, 100, 768, 1, 1, false);
    mRenderer->SetProjectionOffset(TVec3());
  });
  EXPECT_EQ(Lit(moved), TRect(152, 124, 159, 135));
  // A quarter turn about (0, 0): the line origin (1.5, 20) goes to (-20, 1.5)
  // and the glyph box turns about the pen.
  text->SetRotation(0, 0, 90);
  EXPECT_EQ(Lit(Render([&] { text->Draw(100, 100, 768, 1, 1, true); })), TRect(84, 102, 95, 109));
  // The blend mode of the default effect is put back after the draw.
  EXPECT_EQ(mRenderer->GetDefaultEffect()->GetBlendMode(), 0);
}

TEST_F(TextDrawTest, HalfScaleHalvesGlyphsAndLinesButNotTheCentreAnchor) {
  // Centred in 300: anchor 150 unscaled, offset -4 halved; two lines 10
  // pixels apart, glyphs 4 x 6.
  auto text = Text("x\nx", 300, 100, TTextGraphic::kHAlignCenter);
  const TRect lit = Lit(Render([&] { text->Draw(100, 100, 768, 0.5f, 1, true); }));
  EXPECT_GE(lit.left, 248);
  EXPECT_LE(lit.left, 249);
  EXPECT_EQ(lit.right - lit.left, 3);
  EXPECT_EQ(lit.top, 102);
  EXPECT_EQ(lit.bottom, 117);
}

TEST_F(TextDrawTest, ABitmapFontGetsAOnePixelOutlineUnderTheFill) {
  auto text = Text("x");
  text->SetOutlineSize(3);
  text->SetOutlineColor(TColor(1, 0, 0, 1));
  const d3d9test::Pixels pixels = Render([&] { text->Draw(100, 100, 768, 1, 1, true); });
  // Six copies one pixel apart in red, whatever the thickness; the fill on top.
  EXPECT_EQ(Lit(pixels, 0xff0000), TRect(101, 103, 110, 116));
  EXPECT_EQ(Lit(pixels, 0x00ff00), kFirstGlyph);
  EXPECT_EQ(pixels.At(101, 103), kRed);
  EXPECT_EQ(pixels.At(110, 116), kRed);
  EXPECT_EQ(pixels.At(105, 103), kRed);
  EXPECT_EQ(pixels.At(105, 110), kWhite);
  EXPECT_EQ(pixels.At(99, 110), kBlack);
}

TEST_F(TextDrawTest, TheAlphaFactorFadesFillAndOutline) {
  auto plain = Text("x");
  const std::uint32_t fill = Render([&] { plain->Draw(100, 100, 768, 1, 0.5f, true); }).At(105, 110);
  for (int shift : {16, 8, 0}) EXPECT_NEAR(static_cast<int>((fill >> shift) & 0xff), 128, 2) << shift;

  // The top left corner is covered by one outline copy only: half red, and
  // no trace of the fill colour.
  auto outlined = Text("x");
  outlined->SetOutlineSize(1);
  outlined->SetOutlineColor(TColor(1, 0, 0, 1));
  const std::uint32_t outline = Render([&] { outlined->Draw(100, 100, 768, 1, 0.5f, true); }).At(101, 103);
  EXPECT_NEAR(static_cast<int>((outline >> 16) & 0xff), 128, 2);
  EXPECT_EQ(outline & 0xffff, 0u);
}

TEST_F(TextDrawTest, WideTrackingSpacesGlyphsAndLowersTheLine) {
  // An outline of 2, wide: each advance grows by 8 (26), the glyph sits 4 x 2
  // right of the pen, the line is 2 x 2 taller and drawn 4 x 2 lower.
  auto text = Text("<outline size='2' track='wide' color='#ff0000'>xx");
  ASSERT_EQ(text->GetLineCount(), 1);
  EXPECT_EQ(text->GetLines()[0]->runs.back().endX, 53);
  EXPECT_EQ(text->GetLines()[0]->height, 24);
  const d3d9test::Pixels pixels = Render([&] { text->Draw(100, 100, 768, 1, 1, true); });
  EXPECT_EQ(Lit(pixels, 0x00ff00), TRect(110, 112, 143, 123));
  EXPECT_EQ(pixels.At(117, 118), kWhite);
  EXPECT_EQ(pixels.At(118, 118), kRed);
  EXPECT_EQ(pixels.At(130, 118), kBlack);
  EXPECT_EQ(pixels.At(136, 118), kWhite);
}

TEST_F(TextDrawTest, AHoveredLinkDrawsInItsLinkColour) {
  struct Case {
    const char* text;
    bool hover;
    std::uint32_t colour;
  } cases[] = {
      {"<a id='go' color='#00ff00'>x</a>", false, kWhite},
      {"<a id='go' color='#00ff00'>x</a>", true, kGreen},
      {"<a color='#00ff00'>x</a>", true, kWhite},  // no id: never hovered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.hover ? " hovered" : ""));
    auto text = Text(c.text);
    const TVec2 point(5, 10);
    if (c.hover) text->UpdateHover(&point);
    const d3d9test::Pixels pixels = Render([&] { text->Draw(100, 100, 768, 1, 1, true); });
    EXPECT_EQ(pixels.At(105, 110), c.colour);
  }
}

TEST_F(TextDrawTest, ItalicGlyphsLeanRightByFourPixelsAtTheTop) {
  auto text = Text("<i>x</i>");
  const d3d9test::Pixels pixels = Render([&] { text->Draw(100, 100, 768, 1, 1, true); });
  auto rowLeft = [&](int y) {
    for (int x = 0; x < pixels.width; ++x)
      if (pixels.At(x, y) != kBlack) return x;
    return -1;
  };
  EXPECT_EQ(rowLeft(115), 102);
  EXPECT_EQ(rowLeft(104), 106);
  EXPECT_EQ(Lit(pixels).right, 113);
}

TEST_F(TextDrawTest, TheScrollPositionAndTheLimitChooseTheLinesDrawn) {
  auto text = Text("x\nx\nx\nx");
  struct Case {
    float firstLine;
    int limit;
    TRect lit;
  } cases[] = {
      {0, 768, TRect(102, 104, 109, 175)},
      {2.5f, 768, TRect(102, 94, 109, 125)},  // from line 2, 10 pixels up
      {0, 30, TRect(102, 104, 109, 135)},     // lines whose top lies below 30 are left out
      {-0.5f, 768, TRect(102, 114, 109, 185)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    text->SetFirstLine(c.firstLine);
    EXPECT_EQ(Lit(Render([&] { text->Draw(100, 100, c.limit, 1, 1, true); })), c.lit);
  }
}

TEST_F(TextDrawTest, ACaretIsAOnePixelBarAfterTheLastGlyph) {
  auto text = Text("x<cursor>");
  const d3d9test::Pixels pixels = Render([&] { text->Draw(100, 100, 768, 1, 1, true); });
  EXPECT_EQ(Lit(pixels), TRect(102, 100, 111, 119));
  EXPECT_EQ(pixels.At(111, 100), kWhite);
  EXPECT_EQ(pixels.At(111, 119), kWhite);
  EXPECT_EQ(pixels.At(110, 110), kBlack);
}

TEST_F(TextDrawTest, AnUnderlineRunsUnderTheRunFromItsStart) {
  auto text = Text("<u>xx</u>");
  const d3d9test::Pixels pixels = Render([&] { text->Draw(100, 100, 768, 1, 1, true); });
  // Two advances wide, one pixel high, its top two pixels above the bottom
  // of the line box.
  EXPECT_EQ(Lit(pixels), TRect(101, 104, 120, 118));
  EXPECT_EQ(pixels.At(101, 118), kWhite);
  EXPECT_EQ(pixels.At(120, 118), kWhite);
  EXPECT_EQ(pixels.At(101, 117), kBlack);
}

TEST_F(TextDrawTest, ATabStopMovesThePenAsInTheLayout) {
  // The run a tab tag ends may have no font (a refused face): its tab stop
  // still places the text after it where the layout put it.
  const char* texts[] = {"<tab pos='100'>x", "<font face='::none'><tab pos='100'>x"};
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    BeginLogCapture();
    auto text = Text(t);
    EndLogCapture();
    const int startX = text->GetLines()[0]->runs.back().startX;
    EXPECT_EQ(startX, 100);
    const TRect lit = Lit(Render([&] { text->Draw(100, 100, 768, 1, 1, true); }));
    EXPECT_GE(lit.left, 101 + startX);
    EXPECT_LE(lit.left, 104 + startX);
  }
}

TEST_F(TextDrawTest, FreeTypeGlyphsAreDrawnWithTheirCoverageAndSize) {
  // The same glyph rasterised straight from the font file: its coverage sum
  // and size must come out on screen (white on black: red = coverage).
  auto manager = std::make_shared<TFreeTypeFontManager>();
  TFreeTypeFont reference(manager);
  ASSERT_TRUE(reference.Load("fonts/default.ttf", 20));
  const TFreeTypeGlyph& glyph = reference.GetGlyph(reference.GetGlyphIndex('H'));
  std::uint64_t expected = 0;
  for (std::uint32_t pixel : glyph.pixels) expected += pixel >> 24;

  auto text = Text("H", 300, 100, 0, "fonts/default", 20);
  const d3d9test::Pixels pixels = Render([&] { text->Draw(100, 100, 768, 1, 1, true); });
  std::uint64_t drawn = 0;
  for (std::uint32_t pixel : pixels.data) drawn += (pixel >> 16) & 0xff;
  EXPECT_NEAR(static_cast<double>(drawn), static_cast<double>(expected), expected * 0.02);
  const TRect lit = Lit(pixels);
  EXPECT_EQ(lit.right - lit.left + 1, glyph.width);
  EXPECT_EQ(lit.bottom - lit.top + 1, glyph.height);
}

TEST_F(TextDrawTest, ALetterNoFontHasIsDrawnAsTheMissingGlyphBoxInItsPlace) {
  // DejaVu Sans (the default font, and the fallback) has no CJK glyphs: its
  // missing-glyph box (glyph 0) stands in, in a FreeType font's own run and
  // for a bitmap font, which has no box of its own.
  auto manager = std::make_shared<TFreeTypeFontManager>();
  TFreeTypeFont reference(manager);
  ASSERT_TRUE(reference.Load("fonts/default.ttf", 20));
  const int boxIndex = reference.GetMissingGlyphIndex();
  ASSERT_GE(boxIndex, 0);
  const TFreeTypeGlyph& box = reference.GetGlyph(boxIndex);
  ASSERT_GT(box.width, 0);
  for (const char* font : {"fonts/default", "fonts/box"}) {
    SCOPED_TRACE(font);
    auto alone = Text("\xE6\x9D\xB1", 300, 100, 0, font, 20);
    const TRect lit = Lit(Render([&] { alone->Draw(100, 100, 768, 1, 1, true); }));
    EXPECT_EQ(lit.right - lit.left + 1, box.width);
    EXPECT_EQ(lit.bottom - lit.top + 1, box.height);
    // Between two letters the box keeps its room (runs end on whole
    // pixels); a line end takes none.
    const int two = Text("ab", 300, 100, 0, font, 20)->GetExtents().right;
    EXPECT_NEAR(Text("a\xE6\x9D\xB1" "b", 300, 100, 0, font, 20)->GetExtents().right - two, box.advance, 1.5);
    EXPECT_EQ(Text("ab\n", 300, 100, 0, font, 20)->GetExtents().right, two);
  }
}

TEST_F(TextDrawTest, TheFpsOverlayIsDrawnAsText) {
  auto frame = [&] {
    EXPECT_TRUE(mRenderer->BeginDraw());
    mRenderer->FillRect(TRect(0, 0, 1024, 768), TColor(0, 0, 0, 1), nullptr);
    mRenderer->EndDraw();
    return BackBuffer();
  };
  EXPECT_EQ(Lit(frame()).right, -1);
  mRenderer->ToggleFps();
  const TRect lit = Lit(frame());
  mRenderer->ToggleFps();
  // "nn.n FPS   nms" in the default font at 16 pixels, white, from the top left.
  EXPECT_GE(lit.left, 0);
  EXPECT_LT(lit.left, 20);
  EXPECT_GE(lit.top, 0);
  EXPECT_LT(lit.bottom, 24);
  EXPECT_GT(lit.right, 60);
}

}  // namespace
}  // namespace VK50::testing
