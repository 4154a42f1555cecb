/*
 * Exercises text windows built from script descriptions: font settings and their numeric limits,
 * drawing read back from a rendered frame, translation of labels, automatic height, scrolling,
 * rotation origins and clickable links. Most cases create a window through the fixture's Make, act
 * on it directly, then compare lit-pixel bounds or graphic fields. Log output is captured so that
 * error messages for bad sizes and link targets can be checked. A final script builds a dialog of
 * text, scroller and button windows and reads and sets their labels through script functions.
 */
#include "core/gui/TText.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/common/LogCapture.h"
#include "TextWindowTestSupport.h"
#include "core/gui/TButton.h"
#include "core/gui/TScroller.h"
#include "core/gui/TTextScroller.h"
#include "core/render/TTextGraphic.h"
#include "core/text/TStringTable.h"

namespace {

using namespace VK50;
using VK50::testing::LitRect;

// LitRect's answer when no pixel is lit: an inverted rectangle that no real bounds can equal.
const TRect kNothing(INT_MAX, INT_MAX, -1, -1);
// The box font's first glyph drawn by a window at (100, 100).
const TRect kFirstGlyph(102, 104, 109, 115);

// Each window is added to the screen and initialised by the shared support's Make.
class TextTest : public gui_test::TextWindowTest {
 protected:
  // Falls back to the screen when no parent is given, so windows lie at screen coordinates.
  TText* MakeText(const std::string& description, TWindow* parent = nullptr) {
    return Make(new TText, parent != nullptr ? parent : mScreen, description);
  }
  // The box font, white, at (100, 100).
  TText* BoxText(const std::string& keys) {
    // The description keys are spliced in after the box font, so a case adds only size and label.
    return MakeText("{ x = 100, y = 100, font = { 'fonts/box', 20, { 1, 1, 1, 1 } }, " + keys + " }");
  }

  // Held for the whole test so error lines written during Init or clicks can be searched.
  LogCapture mLog;
};

// No font key gives "__DEFAULT" at 16. A size of 0 becomes 12, huge sizes clamp to INT_MAX or
// INT_MIN, and 0/0 counts as 0 and so 12. Colour defaults to opaque green and the outline to none.
TEST_F(TextTest, TheFontComesFromTheDescriptionWithGreenDefaultsAndSizeZeroAsTwelve) {
  const struct {
    const char* font;
    const char* name;
    int size;
    TColor colour;
    float outline;
    TColor outlineColour;
  } cases[] = {
      {"", "__DEFAULT", 16, TColor(0, 1, 0, 1), 0, TColor(0, 0, 0, 0)},
      {"font = { 'fonts/box', 0 },", "fonts/box", 12, TColor(0, 1, 0, 1), 0, TColor(0, 0, 0, 0)},
      {"font = { 'fonts/box', 20, { 1, 0, 0, 1 }, 2, { 0, 0, 1, 1 } },", "fonts/box", 20, TColor(1, 0, 0, 1), 2,
       TColor(0, 0, 1, 1)},
      // A size beyond 32 bits is held at the 32-bit limit; not a number is 0, so 12.
      {"font = { 'fonts/box', 1e300 },", "fonts/box", INT_MAX, TColor(0, 1, 0, 1), 0, TColor(0, 0, 0, 0)},
      {"font = { 'fonts/box', -1e300 },", "fonts/box", INT_MIN, TColor(0, 1, 0, 1), 0, TColor(0, 0, 0, 0)},
      {"font = { 'fonts/box', 0/0 },", "fonts/box", 12, TColor(0, 1, 0, 1), 0, TColor(0, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    TText* text = MakeText(std::string("{ ") + c.font + " w = 200, h = 40, label = 'ab' }");
    ASSERT_NE(text->GetGraphic(), nullptr);
    const TTextGraphic& graphic = *text->GetGraphic();
    EXPECT_EQ(graphic.GetFontName(), TString(c.name));
    EXPECT_EQ(graphic.GetSize(), c.size);
    EXPECT_EQ(graphic.GetColor(), c.colour);
    EXPECT_EQ(graphic.GetOutlineSize(), c.outline);
    EXPECT_EQ(graphic.GetOutlineColor(), c.outlineColour);
    EXPECT_EQ(graphic.GetWrapWidth(), 200);
    EXPECT_EQ(graphic.GetBoxHeight(), 40);
    EXPECT_EQ(text->GetText(), TString("ab"));
    // Each case's window is removed and destroyed so the next one starts alone.
    mScreen->RemoveChild(text);
    mManager->SafeDestroyWindow(text);
    mManager->DestroyPendingWindows();
  }
  // The default font draws in green, inside the window only.
  MakeText("{ x = 100, y = 100, w = 200, h = 40, label = 'ab' }");
  // Green pixels must lie inside x 100..299 and y 100..139, the window's 200 x 40 box.
  const d3d9test::Pixels frame = Frame();
  const TRect green = LitRect(frame, 0x00ff00);
  EXPECT_NE(green, kNothing);
  EXPECT_GE(green.left, 100);
  EXPECT_GE(green.top, 100);
  EXPECT_LT(green.right, 300);
  EXPECT_LT(green.bottom, 140);
  EXPECT_EQ(LitRect(frame, 0xff00ff), kNothing);
}

// The first glyph's lit bounds show the text is drawn at the window's position.
TEST_F(TextTest, DrawsAtTheWindowOriginWithItsScaleAndDrawFactor) {
  TText* text = BoxText("w = 200, h = 40, label = 'x'");
  EXPECT_EQ(LitRect(Frame()), kFirstGlyph);
  text->SetDrawFactor(0.5f);
  // Drawn at factor 0.5, white over black gives about half intensity, 0x80 within 2.
  const std::uint32_t half = Frame().At(105, 110);
  // Half of white over black; blending may round 127.5 either way.
  EXPECT_NEAR(static_cast<int>(half & 0xff), 0x80, 2) << std::hex << half;
  text->SetDrawFactor(1);
  // With a scale of -1 nothing is drawn at all.
  text->SetScale(-1);
  EXPECT_EQ(LitRect(Frame()), kNothing);
}

// A zero width logs an error naming the window and label and leaves no graphic. Later SetText,
// Scroll and presses then do nothing.
TEST_F(TextTest, AZeroSizedWindowLogsAndHasNoText) {
  TText* text = MakeText("{ name = 'empty', x = 100, y = 100, w = 0, h = 20, label = 'ab' }");
  EXPECT_TRUE(mLog.Contains("ERROR: Attempting to create text window of size(0,0): named 'empty', label 'ab'"));
  EXPECT_EQ(text->GetGraphic(), nullptr);
  text->SetText("xy");
  EXPECT_EQ(text->GetText(), TString());
  text->Scroll(1, 0);
  EXPECT_FALSE(text->OnMouseDown(TPoint{0, 0}));
  EXPECT_EQ(LitRect(Frame()), kNothing);
}

// Translation happens only while strings are loaded. A leading '#' is dropped without lookup,
// "12.5" stays as given even though it has a row, a missing key shows "#####", and "" stays empty.
TEST_F(TextTest, LabelsAreTranslatedAtInitialisationOnlyWhileTranslationIsOn) {
  TStringTable strings;
  const std::string rows =
      "<Row><Cell><Data>hello</Data></Cell><Cell><Data>Hello there</Data></Cell></Row>"
      "<Row><Cell><Data>12.5</Data></Cell><Cell><Data>twelve</Data></Cell></Row>";
  ASSERT_TRUE(strings.ParseBytes(rows.data(), rows.size(), "test strings"));
  strings.SetQuiet(true);
  // The table is local, so the script's pointer to it is cleared before the test ends.
  mScript->SetStringTable(&strings);
  const struct {
    bool on;
    const char* label;
    const char* shown;
  } cases[] = {
      {true, "#hello", "hello"}, {true, "12.5", "12.5"},     {true, "hello", "Hello there"},
      {true, "absent", "#####"}, {true, "", ""},             {false, "hello", "hello"},
      {false, "#hello", "#hello"},
  };
  for (const auto& c : cases) {
    mScript->SetStringsLoaded(c.on);
    TText* text = MakeText(std::string("{ w = 200, h = 40, label = '") + c.label + "' }");
    EXPECT_EQ(text->GetText(), TString(c.shown)) << c.on << " " << c.label;
  }
  // Later texts are shown as given.
  mScript->SetStringsLoaded(true);
  TText* text = MakeText("{ w = 200, h = 40, label = 'hello' }");
  // SetText after Init is not translated.
  text->SetText("hello");
  EXPECT_EQ(text->GetText(), TString("hello"));
  mScript->SetStringTable(nullptr);
}

// With autoHeight each box-font line is 20 pixels: one line gives 20 and three give 60.
TEST_F(TextTest, AutomaticHeightFollowsTheText) {
  TText* text = BoxText("w = 200, h = 10, autoHeight = true, label = 'a'");
  EXPECT_EQ(text->GetHeight(), 20);
  text->SetText("a\nb\nc");
  EXPECT_EQ(text->GetHeight(), 60);
  mManager->ClearLayoutChanged();
  text->SetText("a\nb\nc");
  // Setting identical text marks no layout change.
  EXPECT_FALSE(mManager->IsLayoutChanged()) << "the same text changes nothing";
  EXPECT_EQ(text->GetHeight(), 60);
  text->SetPadding(4);
  // Padding 4 on top and bottom gives 60 + 8 = 68.
  EXPECT_EQ(text->GetHeight(), 68);
  // Without automatic height the window keeps its size.
  TText* fixed = BoxText("w = 200, h = 10, label = 'a\\nb\\nc'");
  EXPECT_EQ(fixed->GetHeight(), 10);
}

// Five lines of 20 pixels in 40: two fit, so the scroll limit is 5 - 2 = 3.
TEST_F(TextTest, ScrollingShowsTheTextFromLineLimitPlusAHalf) {
  // Five lines of 20 pixels in a 40-pixel window: the last two fit from line 3.
  TText* text = BoxText("w = 200, h = 40, label = 'a\\nb\\nx\\ny\\nz'");
  EXPECT_EQ(text->GetScrollLimit(), 3);
  text->Scroll(1, 0);
  // Scroll(1, 0) puts the first line at the limit plus a half, 3.5.
  EXPECT_EQ(text->GetGraphic()->GetFirstLine(), 3.5f);
  // Line 3 moved up by half a line, cut at the window's top; line 4 below it.
  EXPECT_EQ(LitRect(Frame()), TRect(102, 100, 109, 125));
  mManager->ClearLayoutChanged();
  text->Scroll(0, 0.7f);
  EXPECT_EQ(text->GetGraphic()->GetFirstLine(), 0.0f);
  EXPECT_TRUE(mManager->IsLayoutChanged());
  // Two lines are lit, the first glyph's rows 104..115 and the second's 20 lower, ending at 135.
  EXPECT_EQ(LitRect(Frame()), TRect(102, 104, 109, 135));
}

// The graphic holds the negated position: x is 200 - 100/2 = 150 and y is (300 - 40)/2 = 130,
// stored as -150 and -130. A rotation of 90 gives a sine of 1.
TEST_F(TextTest, TheRotationOriginIsPlacedInTheParentLikeTheWindow) {
  TWindow* parent = Make(new TWindow, mScreen, "{ w = 400, h = 300 }");
  // x: 200 with the window centred on it (1); y: centred in the parent.
  TText* text = MakeText(
      "{ w = 100, h = 40, rotation = 90, rotationOriginX = 200, rotationOriginY = 80000, rotationAlign = 1 }",
      parent);
  EXPECT_EQ(text->GetGraphic()->GetRotationOriginX(), -150);
  EXPECT_EQ(text->GetGraphic()->GetRotationOriginY(), -130);
  EXPECT_NEAR(text->GetGraphic()->GetRotationSin(), 1.0f, 1e-6f);
  TText* plain = MakeText("{ w = 100, h = 40, rotationOriginX = 200 }", parent);
  // Without a rotation the origin stays 0 despite rotationOriginX.
  EXPECT_EQ(plain->GetGraphic()->GetRotationOriginX(), 0) << "no rotation, no origin";
}

// The button runs only when press and release land on the same link. A press off every link
// answers false, and the pressed link is cleared after each release.
TEST_F(TextTest, PressAndReleaseOnOneLinkRunTheButtonItNames) {
  // Link area "go": x 12.5 .. 32.5 and y 0 .. 20 of the text.
  TText* text = BoxText("w = 200, h = 40, label = \"x<a id='go'>yy</a>z\"");
  TButton* button = Make(new TButton, mScreen, "{ name = 'go', type = 1 }");
  int runs = 0;
  button->SetAction([&runs](TButton*) { ++runs; });
  const TPoint onLink{20, 10}, offLink{5, 10};
  const struct {
    TPoint press, release;
    bool pressAnswer;
    bool releaseAnswer;
    int runs;
  } cases[] = {
      {onLink, onLink, true, true, 1},
      {onLink, offLink, true, true, 0},
      {offLink, onLink, false, false, 0},
  };
  for (const auto& c : cases) {
    runs = 0;
    EXPECT_EQ(text->OnMouseDown(c.press), c.pressAnswer);
    EXPECT_EQ(text->OnMouseUp(c.release), c.releaseAnswer);
    EXPECT_EQ(runs, c.runs) << c.press.x << " -> " << c.release.x;
    EXPECT_EQ(text->GetPressedLink(), TString());
  }
  // The action runs, but the button is not toggled on.
  EXPECT_FALSE(button->IsOn()) << "the action runs without the toggle of a click";

  // Hovering reports changes of the link under the pointer.
  EXPECT_TRUE(text->OnMouseMove(onLink));
  EXPECT_FALSE(text->OnMouseMove(onLink));
  EXPECT_TRUE(text->OnMouseMove(offLink));
  EXPECT_TRUE(text->OnMouseLeave());
  EXPECT_EQ(text->GetGraphic()->GetHoveredLink(), TString());
}

// A link to a non-button window or to a missing name still answers true, but logs an error on
// release.
TEST_F(TextTest, ALinkToAMissingWindowOrANonButtonIsLogged) {
  Make(new TWindow, mScreen, "{ name = 'plain' }");
  TText* text = BoxText("w = 200, h = 40, label = \"<a id='plain'>xy</a> <a id='nothing'>xy</a>\"");
  const TPoint plain{10, 10}, nothing{40, 10};
  EXPECT_TRUE(text->OnMouseDown(plain));
  EXPECT_TRUE(text->OnMouseUp(plain));
  EXPECT_TRUE(mLog.Contains("ERROR: Command window plain not a derived class of TButton"));
  EXPECT_TRUE(text->OnMouseDown(nothing));
  EXPECT_TRUE(text->OnMouseUp(nothing));
  EXPECT_TRUE(mLog.Contains("ERROR: Command window nothing not found"));
}

// The script builds one dialog with text, scroller and button windows, including a scroller whose
// row window ends up inside the scroller's content.
TEST_F(TextTest, ScriptsCreateTextWindowsAndScrollersAndReachTheirLabels) {
  Run("MakeDialog { Window { name = 'dialog', w = 400, h = 300,"
      "  Text { name = 'title', w = 200, h = 40, label = '#Title' },"
      "  TextScroller { name = 'story', y = 50, w = 200, h = 40, label = 'a\\nb\\nx\\ny\\nz',"
      "                 font = { 'fonts/box', 20 } },"
      "  Scroller { name = 'list', y = 100, w = 100, h = 100, Window { name = 'row', w = 100, h = 300 } },"
      "  Button { name = 'ok', Text { name = 'label', w = 80, h = 20, label = 'OK' } } } }");
  const struct {
    const char* name;
    const char* className;
  } windows[] = {{"title", "TText"}, {"story", "TTextScroller"}, {"list", "TScroller"}};
  for (const auto& w : windows) {
    TWindow* window = TWindow::FindChild(mScreen, w.name, -1);
    ASSERT_NE(window, nullptr) << w.name;
    EXPECT_EQ(window->GetClassName(), TString(w.className));
  }
  EXPECT_NE(CastToText(TWindow::FindChild(mScreen, "story", -1)), nullptr);
  auto* list = static_cast<TScroller*>(TWindow::FindChild(mScreen, "list", -1));
  EXPECT_EQ(TWindow::FindChild(mScreen, "row", -1)->GetParent(), list->GetContent());
  EXPECT_TRUE(list->GetDrag().IsScrollable());

  Run("SetLabel('title', 'Renamed') SetLabel('ok', 'Go')"
      "gSeen = GetLabel('title') .. ' ' .. GetLabel('ok') .. ' ' .. GetLabel('list')");
  // SetLabel on a button changes its label; GetLabel on a scroller returns a fixed message instead
  // of a label.
  EXPECT_EQ(mScript->GetGlobalString("gSeen"), TString("Renamed Go list_is_not_a_TText_window_or_TButton"));
}

}  // namespace
