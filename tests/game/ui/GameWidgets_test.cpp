// The game's button, text and text edit as scripts make them: hooks on
// state changes, currentButtonName, label colours and placement, the tip,
// clipping, the input filter with its enable window and Enter hook; and the
// custom cursor, read back in pixels.
#include <gmock/gmock.h>

#include "GameHostFixture.h"
#include "core/app/TMainLoop.h"
#include "core/gui/TModalWindow.h"
#include "core/render/ImageFiles.h"
#include "core/render/TRenderer.h"
#include "core/render/TTextGraphic.h"
#include "core/sprite/TAnimatedSprite.h"
#include "game/base/TSettings.h"
#include "game/base/TWindowRGBA.h"
#include "game/ui/GameWidgets.h"
#include "game/ui/TCustomCursor.h"

using namespace VK50;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class GameWidgetsTest : public GameHostTest {
 protected:
  void SetUp() override {
    GameHostTest::SetUp();
    LinkDefaultFont();
  }
  void Start(const std::string& windows) {
    StartGame("function OnSetCursor(id) end");
    RunLua("kFont = { 'fonts/default.ttf', 20, Color(0, 255, 0) } " + windows);
    TakeJournal();
  }
  static TWindow* Find(const char* name) { return TWindow::FindChild(TWindowManager::Get()->GetScreen(), name, -1); }
  template <typename T>
  static T* FindAs(const char* name) {
    T* window = dynamic_cast<T*>(Find(name));
    EXPECT_NE(window, nullptr) << name;
    return window;
  }
  void Type(TTextEdit* edit, const std::string& text) {
    for (char c : text) edit->OnChar(TString(&c, 1));
  }
};

const char* const kButton =
    "MakeDialog { Button { name = 'b', x = 100, y = 50, w = 120, h = 40, TipText = 'tip',"
    " ColorOver = { 1, 0, 0, 1 }, ColorLeave = { 0, 0, 1, 1 }, textwidth = 200, textheight = 60,"
    " mouseover = function() Record('over ' .. currentButtonName) end,"
    " mouseleave = function() Record('leave ' .. currentButtonName) end,"
    " Text { name = 'label', x = 0, y = 0, w = 100, h = 20, label = 'Go', font = kFont } },"
    " Button { name = 'off', x = 0, y = 0, w = 10, h = 10, enabled = false },"
    " Text { name = 'Tip', x = 0, y = 0, w = 10, h = 10 }, Text { name = 'TipButton', x = 0, y = 0, w = 10, h = 10 },"
    " Button { name = 'turned', x = 0, y = 300, w = 101, h = 21, angle = 90,"
    " Text { name = 'label', x = 0, y = 0, w = 101, h = 21, label = 'Up', font = kFont } } }";

TEST_F(GameWidgetsTest, AButtonRunsItsHooksOnStateChangesAndColoursItsLabel) {
  Start(kButton);
  auto* button = FindAs<TExButton>("b");
  TText* label = button != nullptr ? CastToText(TWindow::FindChild(button, "label", -1)) : nullptr;
  ASSERT_TRUE(button && label);
  EXPECT_EQ(label->GetGraphic()->GetColor(), TColor(0, 0, 1, 1));
  // The label centred in the 200x60 text box: (200-100)/2 right, (60-20)/2 down.
  EXPECT_EQ(label->GetRect().left, 50);
  EXPECT_EQ(label->GetRect().top, 20);
  EXPECT_FALSE(FindAs<TExButton>("off")->IsShown());
  EXPECT_EQ(CastToButton(button), button);
  // "angle" turns the label about its integer centre.
  const TTextGraphic* turned = CastToText(TWindow::FindChild(Find("turned"), "label", -1))->GetGraphic().get();
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(turned->GetRotationOriginX(), 50);
  EXPECT_EQ(turned->GetRotationOriginY(), 10);
  EXPECT_NEAR(turned->GetRotationSin(), 1.0f, 1e-5f);

  // Hover: the hook once, however many moves; the tip follows 44 right and above.
  EXPECT_TRUE(button->OnMouseMove({10, 10}));
  EXPECT_TRUE(button->OnMouseMove({20, 15}));
  EXPECT_THAT(TakeJournal(), ElementsAre("over b"));
  EXPECT_EQ(label->GetGraphic()->GetColor(), TColor(1, 0, 0, 1));
  EXPECT_TRUE(mGame->GetTipText().HasText());
  mGame->DrawTip();
  // A button's tip is drawn 15 lower than its position: (100 + 20 + 44, 50 + 15 - 44 + 15).
  EXPECT_EQ(Find("TipButton")->GetRect().left, 164);
  EXPECT_EQ(Find("TipButton")->GetRect().top, 36);

  // Leaving: the hook once, the tip cleared, the label colour restored.
  EXPECT_FALSE(button->OnMouseMove({500, 15}));
  button->OnMouseLeave();
  EXPECT_THAT(TakeJournal(), ElementsAre("leave b"));
  EXPECT_FALSE(mGame->GetTipText().HasText());
  EXPECT_EQ(label->GetGraphic()->GetColor(), TColor(0, 0, 1, 1));
  // A later move outside the button, once it is back to normal, brings no
  // tip back.
  EXPECT_FALSE(button->OnMouseMove({500, 15}));
  EXPECT_FALSE(mGame->GetTipText().HasText());
}

TEST_F(GameWidgetsTest, AMoveOverAMaskedOutPixelSendsTheButtonItsLeave) {
  // Left half a hole (dark), right half solid, stretched over 20 x 20.
  const std::uint32_t pixels[] = {0xff000000u, 0xffffffffu};
  WriteAsset("mask.png", "");
  ASSERT_TRUE(WritePngImage(TString(("::" + Path("game/assets/mask.png")).c_str()), pixels, 2, 1, 8));
  Start("MakeDialog { Button { name = 'm', x = 0, y = 0, w = 20, h = 20, mask = 'mask.png',"
        " mouseover = function() Record('over') end, mouseleave = function() Record('leave') end } }");
  auto* button = FindAs<TExButton>("m");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->OnMouseMove({15, 5}));
  EXPECT_FALSE(button->OnMouseMove({5, 5}));
  EXPECT_EQ(button->GetVisualState(), TButton::kUp);
  EXPECT_THAT(TakeJournal(), ElementsAre("over", "leave"));
}

TEST_F(GameWidgetsTest, ANameHoldingQuotesAndBreaksReachesCurrentButtonNameUnchanged) {
  Start("MakeDialog { Button { name = \"a'b\\\\c\\nd]]\", x = 0, y = 0, w = 10, h = 10,"
        " mouseover = function() Record(currentButtonName) end } }");
  auto* button = FindAs<TExButton>("a'b\\c\nd]]");
  ASSERT_NE(button, nullptr);
  button->OnMouseMove({1, 1});
  EXPECT_THAT(TakeJournal(), ElementsAre("a'b\\c\nd]]"));
  button->SetState(TButton::kPressed);
  EXPECT_EQ(LuaText("currentButtonName"), "a'b\\c\nd]]");
}

TEST_F(GameWidgetsTest, ATextRunsMouseoverOnceUntilLeftAndItsClickBeforeTheLinks) {
  Start("MakeDialog { Text { name = 't', x = 0, y = 0, w = 100, h = 30, label = 'Hi', font = kFont,"
        " mouseover = function() Record('over') end, mouseleave = function() Record('leave') end,"
        " mouseclick = function() Record('click ' .. currentButtonName) end },"
        " Text { name = 'off', x = 0, y = 0, w = 10, h = 10, enabled = false } }");
  auto* text = FindAs<TExText>("t");
  ASSERT_NE(text, nullptr);
  text->OnMouseMove({1, 1});
  text->OnMouseMove({2, 2});
  EXPECT_TRUE(text->IsHovered());
  text->OnMouseDown({2, 2});
  EXPECT_TRUE(text->OnMouseLeave());
  EXPECT_FALSE(text->IsHovered());
  text->OnMouseMove({3, 3});
  EXPECT_THAT(TakeJournal(), ElementsAre("over", "click t", "leave", "over"));
  EXPECT_FALSE(FindAs<TExText>("off")->IsShown());
}

TEST_F(GameWidgetsTest, ATextDrawLeavesTheViewportAndClipAsItFoundThem) {
  Start("MakeDialog { GameItem { name = 'g', x = 10, y = 10, w = 50, h = 50, alpha = 0.5,"
        " Text { name = 'free', x = 0, y = 0, w = 100, h = 30, label = 'Hi', font = kFont, clip = false },"
        " Text { name = 'byparent', x = 0, y = 0, w = 100, h = 30, label = 'Hi', font = kFont,"
        " clipByParent = true } } }");
  TRenderer* renderer = TRenderer::GetInstance();
  const TRect before(5, 5, 50, 50);
  renderer->PushClipRect(before);
  for (const char* name : {"free", "byparent"}) {
    auto* text = FindAs<TExText>(name);
    ASSERT_NE(text, nullptr);
    text->Draw();
    EXPECT_EQ(renderer->GetClipRect(), before) << name;
    EXPECT_FLOAT_EQ(text->GetDrawFactor(), 0.5f) << name;  // the game window's alpha
  }
  renderer->PopClipRect();
}

// Strong ink of one colour class ('r' red, 'g' green) in a rectangle.
int Ink(const headless::Frame& frame, char colour, int left, int top, int right, int bottom) {
  int count = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, frame.height); ++y) {
    for (int x = std::max(left, 0); x < std::min(right, frame.width); ++x) {
      const std::uint32_t p = frame.pixels[static_cast<std::size_t>(y) * frame.width + x];
      const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      if (colour == 'r' && r > 128 && g < 40 && b < 40) ++count;
      if (colour == 'g' && g > 128 && r < 40 && b < 40) ++count;
    }
  }
  return count;
}

TEST_F(GameWidgetsTest, AnUnclippedTextDrawsOverItsParentsEdgeAndItsSiblingsStayClipped) {
  // Red siblings before and after the green unclipped text, whatever the
  // drawing order, so one of them is drawn after it.
  const std::string red = "font = { 'fonts/default.ttf', 30, Color(255, 0, 0) }";
  Start("MakeDialog { GameItem { name = 'g', x = 100, y = 100, w = 40, h = 120,"
        " Text { name = 'r1', x = 0, y = 0, w = 300, h = 40, label = 'MMMMMM', " + red + " },"
        " Text { name = 'free', x = 0, y = 40, w = 300, h = 40, label = 'MMMMMM',"
        " font = { 'fonts/default.ttf', 30, Color(0, 255, 0) }, clip = false },"
        " Text { name = 'r2', x = 0, y = 80, w = 300, h = 40, label = 'MMMMMM', " + red + " } } }");
  for (int i = 0; i < 2; ++i) {
    platform_test::AdvanceFakeClock(20);
    Host().GetMainLoop()->Idle();
  }
  const headless::Frame& frame = headless::LastFrame();
  ASSERT_EQ(frame.width, 1024);
  EXPECT_GT(Ink(frame, 'g', 140, 140, 400, 180), 100);  // beyond the parent's right edge
  EXPECT_GT(Ink(frame, 'r', 100, 100, 140, 220), 50);
  EXPECT_EQ(Ink(frame, 'r', 140, 0, 1024, 768), 0);
}

// The number of pixel rows of a rectangle with strong ink of the colour.
int InkRows(const headless::Frame& frame, char colour, int left, int top, int right, int bottom) {
  int rows = 0;
  for (int y = top; y < bottom; ++y) rows += Ink(frame, colour, left, y, right, y + 1) > 0 ? 1 : 0;
  return rows;
}

TEST_F(GameWidgetsTest, AFittedTextOrEditIsDrawnSmallerToStayInItsWindow) {
  // Twenty wide letters at 30 pixels need some 600 pixels; every window is
  // 200 x 40 and cuts what it cannot hold. The green ones fit, at about a
  // third of their size: on one line (kNoWrap), or wrapped into more lines
  // than the window holds. The red one is cut, at its full height.
  const std::string wide = "WWWWWWWWWWWWWWWWWWWW";
  const std::string green = "font = { 'fonts/default.ttf', 30, Color(0, 255, 0) }";
  Start("MakeDialog {"
        " Text { name = 'line', x = 100, y = 100, w = 200, h = 40, label = '" + wide + "', " + green +
        ", flags = kNoWrap + kVAlignCenter, fitText = true },"
        " TextEdit { name = 'edit', x = 100, y = 200, w = 200, h = 40, label = '" + wide + "', " + green +
        ", flags = kNoWrap, fitText = true },"
        " Text { name = 'lines', x = 100, y = 300, w = 200, h = 40, label = 'Delete " + wide + " now?', " + green +
        ", flags = kHAlignCenter, fitText = true },"
        " Text { name = 'cut', x = 100, y = 400, w = 200, h = 40, label = '" + wide +
        "', font = { 'fonts/default.ttf', 30, Color(255, 0, 0) }, flags = kNoWrap } }");
  for (int i = 0; i < 2; ++i) {
    platform_test::AdvanceFakeClock(20);
    Host().GetMainLoop()->Idle();
  }
  const headless::Frame& frame = headless::LastFrame();
  ASSERT_EQ(frame.width, 1024);
  int inside = 0;
  for (int top : {100, 200, 300}) {
    const int ink = Ink(frame, 'g', 100, top, 300, top + 40);
    EXPECT_GT(ink, 100) << top;
    inside += ink;
  }
  EXPECT_EQ(Ink(frame, 'g', 0, 0, 1024, 768), inside) << "green ink outside its window";
  // A capital W is some 20 pixels of strong ink high at 30 pixels, 7 at a
  // third of that.
  EXPECT_GE(InkRows(frame, 'r', 100, 400, 300, 440), 16);
  for (int top : {100, 200}) EXPECT_LE(InkRows(frame, 'g', 100, top, 300, top + 40), 10) << top;
}

TEST_F(GameWidgetsTest, ClearInitialClearsOnTheFirstClickOrKeyAndTheKeyIsTyped) {
  Start("MakeDialog { TextEdit { name = 'e1', x = 0, y = 0, w = 200, h = 30, label = 'Name', font = kFont,"
        " clearinitial = true },"
        " TextEdit { name = 'e2', x = 0, y = 40, w = 200, h = 30, label = 'Name', font = kFont,"
        " clearinitial = true },"
        " TextEdit { name = 'e3', x = 0, y = 80, w = 200, h = 30, label = 'Name', font = kFont,"
        " clearinitial = true } }");
  auto* clicked = FindAs<TCustomTextEdit>("e1");
  auto* typed = FindAs<TCustomTextEdit>("e2");
  auto* erased = FindAs<TCustomTextEdit>("e3");
  ASSERT_TRUE(clicked && typed && erased);
  EXPECT_EQ(clicked->GetText(), TString("Name"));
  EXPECT_TRUE(clicked->OnMouseUp({5, 5}));
  EXPECT_EQ(clicked->GetText(), TString());
  Type(typed, "x");
  EXPECT_EQ(typed->GetText(), TString("x"));
  // A first Backspace only clears.
  erased->OnChar(TString("\b"));
  EXPECT_EQ(erased->GetText(), TString());
  EXPECT_EQ(erased->GetCursor(), 0u);
}

TEST_F(GameWidgetsTest, AlphaOnlyTakesLettersDigitsAndSpacesOnlyWithinTheLengthLimit) {
  Start("MakeDialog { TextEdit { name = 'e', x = 0, y = 0, w = 400, h = 30, font = kFont, length = 40,"
        " alphaonly = true, utf8 = true } }");
  auto* edit = FindAs<TCustomTextEdit>("e");
  ASSERT_NE(edit, nullptr);
  const std::pair<int, bool> cases[] = {{'a', true},  {'Z', true},  {'0', true},  {'9', true},  {' ', true},
                                        {'.', false}, {'\'', false}, {'-', false}, {'_', false}, {'@', false},
                                        {0xE9, false}, {0xC4, false}, {128, false}, {255, false}, {-23, false}};
  for (const auto& [character, allowed] : cases) EXPECT_EQ(edit->AllowEdit(0, character), allowed) << character;
  Type(edit, "ab c.d!");
  EXPECT_EQ(edit->GetText(), TString("ab cd"));
  edit->OnChar(TString::FromCodePoint(0xE9));
  EXPECT_EQ(edit->GetText(), TString("ab cd"));

  // The engine's length limit still applies.
  Type(edit, std::string(60, 'q'));
  EXPECT_EQ(edit->GetText().Length(), 40);

  // A paste is typed through the same filter.
  headless::SetClipboardText("x-y z!");
  EXPECT_TRUE(edit->OnKeyDown('V', 2));
  EXPECT_EQ(edit->GetText(), TString("xy z"));
}

TEST_F(GameWidgetsTest, TheEnableWindowShowsWhileTheEditHoldsTextAndEnterRunsOnEnter) {
  Start("MakeDialog { TextEdit { name = 'e', x = 0, y = 0, w = 200, h = 30, font = kFont,"
        " enablewindow = 'ok', OnEnter = function() Record('enter') end },"
        " Button { name = 'ok', x = 0, y = 40, w = 10, h = 10 } }");
  auto* edit = FindAs<TCustomTextEdit>("e");
  TWindow* ok = Find("ok");
  ASSERT_TRUE(edit && ok);
  ok->SetFlag(kWindowVisible, false);
  Type(edit, "a");
  EXPECT_TRUE(ok->IsShown());
  Type(edit, "b");
  edit->OnChar(TString("\b"));
  EXPECT_TRUE(ok->IsShown());
  edit->OnChar(TString("\b"));
  EXPECT_FALSE(ok->IsShown());
  EXPECT_TRUE(edit->OnChar(TString("\r")));
  EXPECT_THAT(TakeJournal(), ElementsAre("enter"));
}

// The custom cursor: where it places its sprite and when it draws.

class CustomCursorTest : public GameHostTest {
 protected:
  void Start() {
    WriteAsset("cursor/arrow.xml",
               "<arrow><framelist><frame w=\"4\" h=\"4\"/></framelist>"
               "<timeline name=\"main\"><keyframe frame=\"0\" time=\"50\"/></timeline></arrow>");
    StartGame("function OnSetCursor(id) end");
    mCursor = TSettings::Get()->GetCustomCursor();
    ASSERT_NE(mCursor, nullptr);
  }
  void Frame() {
    platform_test::AdvanceFakeClock(20);
    Host().GetMainLoop()->Idle();
  }
  // The sprite's translation, set only when the cursor draws.
  std::pair<float, float> SpriteAt() {
    const TMat3& m = mCursor->GetSprite()->GetTransform().transform;
    return {m[6], m[7]};
  }
  TCustomCursor* mCursor = nullptr;
};

TEST_F(CustomCursorTest, TheSpriteGoesToThePointerPlusItsHotSpotOnlyAfterAMoveAndWhileShown) {
  Start();
  RunLua("ShowCursor() ChangeCursor('cursor/arrow', -8, -8)");
  ASSERT_NE(mCursor->GetSprite(), nullptr);
  ASSERT_TRUE(mCursor->IsCursorVisible());
  Frame();
  EXPECT_EQ(SpriteAt(), std::make_pair(0.0f, 0.0f));  // no move yet: not drawn

  // Moves and leaves go on to the windows below; the cursor joins the top
  // dialog's tracking list.
  EXPECT_FALSE(mCursor->OnMouseMove({300, 200}));
  EXPECT_FALSE(mCursor->OnMouseLeave());
  TModalWindow* top = TWindowManager::Get()->GetTopModal();
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(top->IsTracked(mCursor));
  Frame();
  EXPECT_EQ(SpriteAt(), std::make_pair(292.0f, 192.0f));

  // Hidden: not drawn, but moves still count, so showing it again draws at
  // the pointer at once.
  mCursor->SetCursorVisible(false);
  mCursor->OnMouseMove({500, 400});
  Frame();
  EXPECT_EQ(SpriteAt(), std::make_pair(292.0f, 192.0f));
  mCursor->SetCursorVisible(true);
  Frame();
  EXPECT_EQ(SpriteAt(), std::make_pair(492.0f, 392.0f));

  // Without a sprite nothing is drawn.
  mCursor->SetSprite(nullptr, 0, 0);
  Frame();
}

TEST_F(CustomCursorTest, TheSpriteIsDrawnInPixelsAtThePointerPlusItsHotSpot) {
  Start();
  const std::vector<std::uint32_t> red(64, 0xffff0000u);
  ASSERT_TRUE(WritePngImage(TString(("::" + Path("game/assets/cursor/red.png")).c_str()), red.data(), 8, 8, 32));
  WriteAsset("cursor/red.xml",
             "<red><img name=\"red.png\" w=\"8\" h=\"8\"/>"
             "<framelist><frame x=\"0\" y=\"0\" w=\"8\" h=\"8\"/></framelist></red>");
  RunLua("ShowCursor() ChangeCursor('cursor/red', -8, -8)");
  ASSERT_NE(mCursor->GetSprite(), nullptr);
  Frame();
  Frame();
  EXPECT_EQ(Ink(headless::LastFrame(), 'r', 0, 0, 1024, 768), 0);  // no move yet

  // The 8 by 8 square ends at the pointer: 8 left and 8 above it.
  mCursor->OnMouseMove({300, 200});
  Frame();
  Frame();
  const headless::Frame& frame = headless::LastFrame();
  ASSERT_EQ(frame.width, 1024);
  EXPECT_EQ(Ink(frame, 'r', 292, 192, 300, 200), 64);
  EXPECT_EQ(Ink(frame, 'r', 0, 0, 1024, 768), 64);

  // Not shown: nothing drawn.
  mCursor->SetCursorVisible(false);
  Frame();
  Frame();
  EXPECT_EQ(Ink(headless::LastFrame(), 'r', 0, 0, 1024, 768), 0);
}

}  // namespace
