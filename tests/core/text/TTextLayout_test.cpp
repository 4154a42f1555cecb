/*
 * Checks how TTextLayout breaks marked-up text into lines and runs, anchors and measures those
 * lines, and answers link, hover and glyph queries. Each test builds a layout through the
 * fixture's Text helper and reads back the lines it produced. The helper takes the text, the wrap
 * width, the box height, the flags and, in one test, a font name. Runs and Heights flatten the
 * lines into plain vectors, so a table-driven case can compare a whole layout at once. Every
 * expected number follows from the box font's fixed widths and its 20-pixel lines.
 */
#include "core/text/TTextLayout.h"

#include <climits>
#include <string>
#include <vector>

#include "tests/common/TextTestSupport.h"
#include "core/foundation/FileSystem.h"

namespace VK50::testing {
namespace {

using TextLayoutTest = TextTest;

// Character ranges (first..last) of the runs of every line.
std::vector<std::vector<std::pair<int, int>>> Runs(const TTextLayout& text) {
  // A run whose last index is below its first, such as {3, 2} or {0, -1} in the tables below,
  // holds no characters; it appears on an empty line or ahead of the text after a tag.
  std::vector<std::vector<std::pair<int, int>>> lines;
  for (const auto& line : text.GetLines()) {
    lines.emplace_back();
    for (const TTextRun& run : line->runs) lines.back().emplace_back(run.first, run.last);
  }
  return lines;
}

// One height per line, in layout order, with any br pad already added: x<br pad='10'> gives 30 for
// its first line.
std::vector<int> Heights(const TTextLayout& text) {
  std::vector<int> heights;
  for (const auto& line : text.GetLines()) heights.push_back(line->height);
  return heights;
}

TEST_F(TextLayoutTest, LinesBreakAtLineFeedsTagsAndTheWrapWidth) {
  // The box font: pen = 1 (bearing) + 10 per glyph.
  struct Case {
    const char* what;
    const char* text;
    int wrap;
    int flags;
    std::vector<std::vector<std::pair<int, int>>> runs;
    std::vector<int> heights;
  };
  // Worked cases: with a wrap of 55, five glyphs end the pen at 1 + 50 = 51 and a sixth would
  // reach 61, so the word splits after index 4. With a wrap of 5 even one glyph (11) is too wide,
  // yet each line still takes one. Indices count characters, not bytes: the two-byte soft hyphen
  // is index 3 and the x after it is index 4.
  const Case cases[] = {
      {"two line feeds leave an empty line as tall as the font", "xy\n\nz", 300, 0,
       {{{0, 1}}, {{3, 2}}, {{4, 4}}}, {20, 20, 20}},
      {"a long word breaks between characters", "xxxxxxxxxx", 55, 0, {{{0, 4}}, {{5, 9}}}, {20, 20}},
      {"a character wider than the wrap width stays alone", "xy", 5, 0, {{{0, 0}}, {{1, 1}}}, {20, 20}},
      {"kNoWrap keeps one line", "xxxxxxxxxx", 55, TTextGraphic::kNoWrap, {{{0, 9}}}, {20}},
      {"a blank is the break, and belongs to neither line", "xxx yyy", 55, 0, {{{0, 2}}, {{4, 6}}}, {20, 20}},
      {"alignment tags end lines", "x<center>y</center>z", 300, 0,
       {{{0, 0}}, {{9, 9}}, {{19, 19}}}, {20, 20, 20}},
      {"br pad adds to the line it ends", "x<br pad='10'>y", 300, 0, {{{0, 0}}, {{14, 14}}}, {30, 20}},
      {"an unbroken soft hyphen is in no run", "xxx\xC2\xADxxx", 300, 0, {{{0, 2}, {4, 6}}}, {20}},
      {"a broken soft hyphen ends its line", "xxx\xC2\xADxxx", 50, 0, {{{0, 3}}, {{4, 6}}}, {20, 20}},
      {"a tag that ends no item adds no height", "<b>x", 300, 0, {{{0, -1}, {3, 3}}}, {20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto text = Text(c.text, c.wrap, 100, c.flags);
    EXPECT_EQ(Runs(*text), c.runs);
    EXPECT_EQ(Heights(*text), c.heights);
  }
}

TEST_F(TextLayoutTest, TextTakenBackToTheNextLineAppliesItsFontTagsOnce) {
  // The red run is taken back to the blank before it; its font tag is read
  // again on the next line, and the closing tag then ends the red text.
  auto text = Text("xx <font color='#ff0000'>yyyyyyyyy</font> zz", 100);
  ASSERT_EQ(text->GetLineCount(), 3);
  EXPECT_EQ(Runs(*text)[0], (std::vector<std::pair<int, int>>{{0, 1}}));
  EXPECT_EQ(text->GetLines()[1]->runs[1].colour, TColor(1, 0, 0, 1));
  EXPECT_EQ(text->GetLines()[2]->runs.back().colour, TColor(1, 1, 1, 1));
}

TEST_F(TextLayoutTest, LinesAreAnchoredByTheirAlignment) {
  // "w" + 9 "x": 1 + 9 + 90 = 100 pixels wide.
  auto centred = Text("wxxxxxxxxx", 300, 100, TTextGraphic::kHAlignCenter);
  ASSERT_EQ(centred->GetLineCount(), 1);
  // 150 is half the wrap width of 300; the offset moves the 100-pixel line back by half its width,
  // then forward by the bearing of 1 and a further 0.5.
  EXPECT_EQ(centred->GetLines()[0]->anchorX, 150);
  EXPECT_FLOAT_EQ(centred->GetLines()[0]->offsetX, -50 + 1 + 0.5f);

  auto right = Text("wxxxxxxxxx", 300, 100, TTextGraphic::kHAlignRight);
  // Right alignment anchors at the last pixel column, 300 - 1 = 299, and the offset moves back by
  // the whole width.
  EXPECT_EQ(right->GetLines()[0]->anchorX, 299);
  EXPECT_FLOAT_EQ(right->GetLines()[0]->offsetX, -100 + 1.5f);

  // Only the middle line of x<center>y</center>z is centred.
  auto mixed = Text("x<center>y</center>z", 300, 100, TTextGraphic::kHAlignRight);
  ASSERT_EQ(mixed->GetLineCount(), 3);
  EXPECT_EQ(mixed->GetLines()[0]->anchorX, 299);
  EXPECT_EQ(mixed->GetLines()[1]->anchorX, 150);
  EXPECT_EQ(mixed->GetLines()[2]->anchorX, 299);

  // A broken soft hyphen is drawn at the end of the line: the line's pen
  // holds its width.
  auto hyphen = Text("xxx\xC2\xADxxx", 50, 100);
  // Three x end at 1 + 30 = 31, so the hyphen adds 6, and the block's extents take the same right
  // edge.
  EXPECT_EQ(hyphen->GetLines()[0]->runs.back().endX, 37);
  EXPECT_EQ(hyphen->GetExtents().right, 37);
}

TEST_F(TextLayoutTest, TheBlockIsMeasuredAndPlacedInItsBox) {
  auto empty = Text("", 300, 50, TTextGraphic::kAutoHeight);
  // Empty text yields no line and a zero box even with kAutoHeight, so the text rect is all zeros.
  EXPECT_EQ(empty->GetLineCount(), 0);
  EXPECT_EQ(empty->GetBoxHeight(), 0);
  EXPECT_EQ(empty->GetTextRect(1), TRect(0, 0, 0, 0));

  // Three lines of 20 with a padding of 4: 68.
  auto automatic = Text("x\ny\nz", 300, 10, TTextGraphic::kAutoHeight);
  automatic->SetLinePadding(4);
  automatic->Layout();
  EXPECT_EQ(automatic->GetBoxHeight(), 68);
  // UpdateHeight returns the same 68 that GetBoxHeight reports for the auto-height box.
  EXPECT_EQ(automatic->UpdateHeight(), 68);
  EXPECT_EQ(automatic->GetTextRect(1), TRect(1, 0, 12, 68));

  auto middle = Text("x\ny", 300, 100, TTextGraphic::kVAlignCenter);
  // Two lines take 40 of the 100-pixel box; centred, they start at (100 - 40) / 2 = 30 and end at
  // 70, and the vertical offset is minus half the block, -20.
  EXPECT_EQ(middle->GetExtents().top, 50);
  EXPECT_FLOAT_EQ(middle->GetVerticalOffset(), -20);
  EXPECT_EQ(middle->GetTextRect(1), TRect(1, 30, 12, 70));
  // At scale 0.5 the horizontal edges halve (1 becomes 0, 12 becomes 6) and the 40-pixel block
  // shrinks to 20 around the box's middle at 50.
  EXPECT_EQ(middle->GetTextRect(0.5f), TRect(0, 40, 6, 60));

  // Five lines of 20 in a box of 45: from line 3 on the rest fits.
  auto scrolled = Text("a\nb\nx\ny\nz", 300, 45);
  EXPECT_EQ(scrolled->GetScrollLimit(1), 3);
  EXPECT_EQ(scrolled->GetScrollLimit(0.5f), 1);
  EXPECT_EQ(Text("a\nb", 300, 50)->GetScrollLimit(1), 0);
}

TEST_F(TextLayoutTest, HugeNumbersFromMarkupAndSettingsStayInTheIntRange) {
  // Pads, outline sizes, tab stops, wrap widths and paddings beyond the int
  // range are held at its ends, in the lines and in every measure.
  struct Case {
    const char* what;
    const char* text;
    int wrap;
    int flags;
    int padding;
    int firstHeight;
    int boxHeight;  // after UpdateHeight
  };
  // The negative pad leaves the first line at 20 - 2147483647 = -2147483627, and a second pad
  // would take the box below INT_MIN, so it is held there. With the most negative wrap width each
  // character stays alone, which gives two lines and a box of 40.
  const Case cases[] = {
      {"a huge br pad", "x<br pad='2147483647'>y\ny", 300, 0, 0, INT_MAX, INT_MAX},
      {"a huge negative br pad", "x<br pad='-2147483647'>y<br pad='-2147483647'>y", 300, 0, 0, -2147483627,
       INT_MIN},
      {"a huge wide outline", "<outline size='2147483647' track='wide'>x\ny", 300, 0, 0, INT_MAX, INT_MAX},
      {"a huge tab stop", "<tab pos='2147483647'>xx", 300, TTextGraphic::kNoWrap, 0, 20, 20},
      {"a huge negative tab stop, centred", "<tab pos='-2147483647'>xx", 300, TTextGraphic::kHAlignCenter, 0, 20, 20},
      {"a huge negative tab stop, right aligned", "<tab pos='-2147483647'>xx", 300, TTextGraphic::kHAlignRight, 0, 20,
       20},
      {"the most negative wrap width, right aligned", "xy", INT_MIN, TTextGraphic::kHAlignRight, 0, 20, 40},
      {"a huge line padding", "x\ny\nz", 300, TTextGraphic::kAutoHeight, INT_MAX, 20, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto text = Text(c.text, c.wrap, 100, c.flags);
    text->SetLinePadding(c.padding);
    text->Layout();
    ASSERT_GE(text->GetLineCount(), 1);
    EXPECT_EQ(text->GetLines()[0]->height, c.firstHeight);
    EXPECT_EQ(text->UpdateHeight(), c.boxHeight);
    (void)text->GetTextRect(1);
    (void)text->GetScrollLimit(1);
    (void)text->GetLinkAt(TVec2(5, 10));
    Render([&] { text->Draw(100, 100, 768, 1, 1, true); });
  }
  auto tab = Text("<tab pos='2147483647'>xx", 300, 100, TTextGraphic::kNoWrap);
  // The huge tab stop moves the pen, and with it the extents' right edge, to INT_MAX.
  EXPECT_EQ(tab->GetLines()[0]->runs.back().endX, INT_MAX);
  EXPECT_EQ(tab->GetExtents().right, INT_MAX);
  auto right = Text("xy", INT_MIN, 100, TTextGraphic::kHAlignRight);
  // A right-aligned anchor is the wrap width minus one (299 for 300); with INT_MIN it stays at
  // INT_MIN.
  EXPECT_EQ(right->GetLines()[0]->anchorX, INT_MIN);
}

TEST_F(TextLayoutTest, SettersLayOutAgainOnlyForChanges) {
  auto text = Text("x", 300, 100);
  text->SetText("x\ny");
  // SetText lays the text out at once: the new line feed gives two lines without a Layout call.
  EXPECT_EQ(text->GetLineCount(), 2);
  text->SetWrapSize(300, 100);
  text->SetFlags(TTextGraphic::kNoWrap);
  text->SetText("xxxxxxxxxx");
  text->SetWrapSize(30, 100);
  // With kNoWrap, the 30-pixel width still leaves ten x on one line.
  EXPECT_EQ(text->GetLineCount(), 1);
  text->SetFlags(0);
  // Wrapping again at 30, a line holds two glyphs (1 + 20 = 21; a third would make 31), so ten x
  // give five lines.
  EXPECT_EQ(text->GetLineCount(), 5);
  text->SetFont("");
  // An empty font name is stored as __DEFAULT.
  EXPECT_EQ(text->GetFontName(), TString("__DEFAULT"));

  // A whole turn stores exactly cos 1 and sin 0; a quarter turn is a turn.
  text->SetRotation(5, 6, 360);
  EXPECT_EQ(text->GetRotationCos(), 1.0f);
  EXPECT_EQ(text->GetRotationSin(), 0.0f);
  EXPECT_EQ(text->GetRotationOriginX(), 5);
  text->SetRotation(5, 6, 90);
  EXPECT_NEAR(text->GetRotationCos(), 0, 1e-6);
  EXPECT_EQ(text->GetRotationSin(), 1.0f);
  text->SetRotation(5, 6, -720.00001f);
  EXPECT_EQ(text->GetRotationCos(), 1.0f);
  EXPECT_EQ(text->GetRotationSin(), 0.0f);
}

TEST_F(TextLayoutTest, LinkAreasAnswerTheirIdAndHoverChanges) {
  // Runs: x 0..11, link yy 11..31, z 31..41; the line starts at 1.5.
  auto text = Text("x<a id='go'>yy</a>z", 300, 100);
  struct Case {
    TVec2 point;
    const char* id;
  } cases[] = {{{20, 10}, "go"}, {{12.4f, 0}, ""}, {{12.5f, 0}, "go"}, {{32.4f, 19}, "go"},
               {{32.5f, 19}, ""}, {{20, 20}, ""}, {{20, -1}, ""}};
  // With the line starting at 1.5, the link covers x from 12.5 up to but not including 32.5, and y
  // from 0 up to but not including 20, so 12.4, 32.5, 20 and -1 all miss.
  for (const Case& c : cases) EXPECT_EQ(text->GetLinkAt(c.point), TString(c.id)) << c.point.x << "," << c.point.y;

  const TVec2 on(20, 10), off(5, 10);
  // UpdateHover returns true only when the hovered link changes: the same point twice gives false,
  // leaving and coming back each give true, and null clears the link.
  EXPECT_TRUE(text->UpdateHover(&on));
  EXPECT_EQ(text->GetHoveredLink(), TString("go"));
  EXPECT_FALSE(text->UpdateHover(&on));
  EXPECT_TRUE(text->UpdateHover(&off));
  EXPECT_TRUE(text->UpdateHover(&on));
  EXPECT_TRUE(text->UpdateHover(nullptr));
  EXPECT_EQ(text->GetHoveredLink(), TString());

  // Scrolled by a line, the second line is the first one hit.
  auto two = Text("x\n<a id='two'>y</a>", 300, 100);
  // SetFirstLine(1) scrolls, so y = 10 falls on the second line.
  two->SetFirstLine(1);
  EXPECT_EQ(two->GetLinkAt(TVec2(5, 10)), TString("two"));
}

TEST_F(TextLayoutTest, MissingGlyphsComeFromTheFallbackFont) {
  // "Q" is not in the box font: it gets a run of its own in the fallback
  // font, which remembers the font the markup asked for.
  auto text = Text("xQx", 300, 100);
  ASSERT_EQ(text->GetLineCount(), 1);
  const std::vector<TTextRun>& runs = text->GetLines()[0]->runs;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].first, 1);
  EXPECT_EQ(runs[1].last, 1);
  EXPECT_NE(runs[1].font, runs[0].font);
  EXPECT_EQ(runs[1].ownerFont, runs[0].font);
  EXPECT_EQ(runs[2].font, runs[0].font);
  EXPECT_GT(runs[1].endX, runs[1].startX);
  // HasGlyph counts the fallback font too, so Q is found; a code point in neither font is not.
  EXPECT_TRUE(text->HasGlyph('x'));
  EXPECT_TRUE(text->HasGlyph('Q'));
  EXPECT_FALSE(text->HasGlyph(0x10FFFD));
}

TEST_F(TextLayoutTest, FontFacesOutsideTheAssetsAreRefused) {
  // The font that refused faces fall back to, at the same size of 20.
  const std::shared_ptr<TMvecFont> fallback = mFonts.GetFont("fonts/default.mvec", 20);
  const char* texts[] = {"x<font face='::/usr/share/fonts/truetype/dejavu/DejaVuSans'>y</font><font face='::a'>z",
                         "x<font face='../assets/fonts/default'>y"};
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    BeginLogCapture();
    auto text = Text(t);
    const std::vector<std::string> log = EndLogCapture();
    // Each text logs exactly one line, and that line mentions the refusal.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("refused"), std::string::npos);
    const std::vector<TTextRun>& runs = text->GetLines()[0]->runs;
    ASSERT_GE(runs.size(), 3u);
    // The third run is drawn in the fallback font and, unlike a missing-glyph run, names no owner
    // font.
    EXPECT_EQ(runs[2].font, fallback);
    EXPECT_EQ(runs[2].ownerFont, nullptr);
  }
  // A face inside the assets is taken.
  auto text = Text("x<font face='fonts/default'>y");
  // The face resolves to the very font object the manager returns for that name at size 20.
  EXPECT_EQ(text->GetLines()[0]->runs[1].font, mFonts.GetFont("fonts/default", 20));
}

TEST_F(TextLayoutTest, TextWithoutAnyFontIsLoggedAndTakesNoRoom) {
  // Font files are listed as hidden before the text asks for fonts/none; the text then logs two
  // lines, the first being the missing-font error that quotes the string.
  LoadHiddenNameList("fonts/arial.ttf fonts/arial.otf fonts/default.ttf fonts/default.otf");
  BeginLogCapture();
  auto text = Text("ab", 300, 100, 0, "fonts/none");
  const std::vector<std::string> log = EndLogCapture();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "ERROR: FONT missing in text when attempting to render string ab.");
  ASSERT_EQ(text->GetLineCount(), 1);
  // The text is still laid out as one line, but its run has no width and no glyph is found.
  EXPECT_EQ(text->GetLines()[0]->runs[0].endX, 0);
  EXPECT_FALSE(text->HasGlyph('a'));
}

}  // namespace
}  // namespace VK50::testing
