// The credits window in the whole program: "#" literals and string-table
// labels, the stacked height with padding and the wrap below it, items
// outside the window not drawn, "startOffset", "waitTime", pausing by name
// and "onEnd" without items.
#include "game/ui/TCredits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrontEndFixture.h"
#include "core/sprite/TTextSprite.h"

using namespace VK50;

namespace {

class CreditsTest : public FrontEndTest {
 protected:
  void Start() {
    // The font is linked before the game starts because the text items need the default font.
    LinkDefaultFont();
    StartGame();
  }
  TCredits* MakeCredits(const std::string& keys) {
    return Make<TCredits>("CreditsWindow { name = 'credits', x = 0, y = 0, w = 400, h = 100, " + keys + " }",
                          "credits");
  }
  // Lets the milliseconds pass and runs one step of the window's task.
  static void After(TCredits* credits, int ms) {
    platform_test::AdvanceFakeClock(ms);
    credits->Update();
  }
};

// The three paddings use the three accepted forms. The 'Unknown' type and the string entry are
// dropped, so the tests see three items.
const char kThreeGaps[] =
    "padding = 10, speed = 100, onEnd = function() Record('end') end, items = {"
    " CreditsPadding { h = 20 }, CreditsPadding { h = 30.9 }, { type = 'CreditsPadding', h = 40 },"
    " { type = 'Unknown', h = 500 }, 'not a table' }";

TEST_F(CreditsTest, ItemsStackWithPaddingAndTheStackWrapsBelowItsHeight) {
  Start();
  TCredits* credits = MakeCredits(kThreeGaps);
  ASSERT_NE(credits, nullptr);
  ASSERT_EQ(credits->GetItems().size(), 3u);
  // 20 + 10 + 30 + 10 + 40 = 110. This shows the h of 30.9 is cut to 30 and that padding sits only
  // between items.
  EXPECT_FLOAT_EQ(credits->GetTotalHeight(), 110.0f);
  EXPECT_TRUE(credits->HasAnim());
  EXPECT_FLOAT_EQ(credits->GetOffset(), 0.0f);
  // At 100 px/s, 1100 ms gives -110. That is exactly minus the total height, which does not yet
  // wrap or end.
  After(credits, 1100);
  EXPECT_FLOAT_EQ(credits->GetOffset(), -110.0f);
  EXPECT_TRUE(TakeJournal().empty());
  After(credits, 10);
  // 10 ms more reaches -111, which is below -110. The offset wraps to the window height of 100,
  // and onEnd runs once.
  EXPECT_FLOAT_EQ(credits->GetOffset(), 100.0f);  // back at the bottom edge
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"end"}));
}

TEST_F(CreditsTest, OnlyItemsInsideTheWindowAreDrawn) {
  Start();
  TCredits* credits = MakeCredits(kThreeGaps);
  ASSERT_NE(credits, nullptr);
  // Items at 0..20, 30..60, 70..110: the last is partly inside.
  EXPECT_EQ(credits->GetVisibleItems(), (std::vector<int>{0, 1, 2}));
  // After 250 ms at 100 px/s the offset is -25, so item 0 ends above the top edge and is no longer
  // drawn.
  After(credits, 250);  // -25..-5, 5..35, 45..85
  EXPECT_EQ(credits->GetVisibleItems(), (std::vector<int>{1, 2}));
  // After 850 ms in all the offset is -85, so item 1 ends at -25 and only item 2 is still inside.
  After(credits, 600);  // ..., -55..-25, -15..25
  EXPECT_EQ(credits->GetVisibleItems(), (std::vector<int>{2}));
  // startOffset 101 puts the whole stack below this 100-high window, so nothing is visible.
  TCredits* low = Make<TCredits>("CreditsWindow { name = 'low', x = 0, y = 0, w = 400, h = 100, startOffset = 101, "
                                 "items = { CreditsPadding { h = 5 } } }", "low");
  ASSERT_NE(low, nullptr);
  EXPECT_FLOAT_EQ(low->GetOffset(), 101.0f);
  EXPECT_TRUE(low->GetVisibleItems().empty());
}

TEST_F(CreditsTest, LabelsAreLiteralsAfterAHashOrStringTableTexts) {
  Start();
  AddStrings("<Row><Cell><Data>thanks</Data></Cell><Cell><Data>With thanks to the lantern keepers</Data></Cell></Row>");
  // The defaults give every item this font and alignment. A label starting with '#' is shown as
  // written after the hash, a plain label is a string-table key, and the last item has no label.
  TCredits* credits = MakeCredits(
      "defaults = { font = { 'fonts/default.ttf', 20, {1, 1, 1, 1} }, align = 5 }, items = {"
      " CreditsText { label = '#thanks' }, CreditsText { label = 'thanks', w = 120 }, CreditsText { } }");
  ASSERT_NE(credits, nullptr);
  ASSERT_EQ(credits->GetItems().size(), 3u);
  auto text = [&](int i) { return dynamic_cast<TCreditsItemText*>(credits->GetItems()[static_cast<std::size_t>(i)].get()); };
  ASSERT_NE(text(0), nullptr);
  EXPECT_EQ(std::string(text(0)->GetText().Data()), "thanks");
  EXPECT_EQ(std::string(text(1)->GetText().Data()), "With thanks to the lantern keepers");
  // Without a w in the defaults, the default width is the window's width of 400.
  EXPECT_EQ(credits->GetDefaultStyle().w, 400);
  EXPECT_EQ(credits->GetDefaultStyle().font.size, 20);
  const TRect one = text(0)->GetBounds();
  const TRect wrapped = text(1)->GetBounds();
  EXPECT_GT(one.bottom - one.top, 10);
  EXPECT_GT(wrapped.bottom - wrapped.top, one.bottom - one.top);  // wrapped at 120 on several lines
  const TRect empty = text(2)->GetBounds();
  // An empty label still yields bounds with a height that is not negative.
  EXPECT_GE(empty.bottom - empty.top, 0);
}

TEST_F(CreditsTest, OutlandishSizesAreKeptWithinDrawingCoordinates) {
  Start();
  // Negative, enormous, NaN and hugely negative sizes and alignments must all give bounds that can
  // be drawn.
  TCredits* credits = MakeCredits(
      "items = { CreditsText { label = '#wide', w = -5, font = { 'fonts/default.ttf', 1e12, {1, 1, 1, 1}, 1e9 } },"
      " CreditsText { label = '#tall', w = 1e15, align = -1, font = { 'fonts/default.ttf', -3 } },"
      " CreditsPadding { h = 0/0 }, CreditsPadding { h = -1e300 } }");
  ASSERT_NE(credits, nullptr);
  ASSERT_EQ(credits->GetItems().size(), 4u);
  for (const auto& item : credits->GetItems()) {
    const TRect bounds = item->GetBounds();
    EXPECT_LT(bounds.bottom - bounds.top, 1 << 20);
  }
  auto* wide = dynamic_cast<TCreditsItemText*>(credits->GetItems()[0].get());
  ASSERT_NE(wide, nullptr);
  // The width of -5 becomes 0.
  EXPECT_EQ(wide->GetSprite()->GetWidth(), 0u);
  auto* tall = dynamic_cast<TCreditsItemText*>(credits->GetItems()[1].get());
  // The width of 1e15 is clamped to 65536.
  EXPECT_EQ(tall->GetSprite()->GetWidth(), 65536u);
}

TEST_F(CreditsTest, WaitTimeHoldsTheStackAndPausingByNameStopsIt) {
  Start();
  // The offset waits 2 s, then scrolls at 50 px/s.
  TCredits* credits = MakeCredits("waitTime = 2, speed = 50, items = { CreditsPadding { h = 500 } }");
  ASSERT_NE(credits, nullptr);
  After(credits, 1000);
  EXPECT_FLOAT_EQ(credits->GetOffset(), 0.0f);
  After(credits, 1000);  // the wait ends in this step, which already scrolls
  // The step that ends the wait scrolls for its whole 1000 ms, which is 50 px.
  EXPECT_FLOAT_EQ(credits->GetOffset(), -50.0f);
  // Pausing a name with no window does nothing to this window.
  RunLua("Credits_SetPaused('credits', true) Credits_SetPaused('nothing', false)");
  After(credits, 1000);
  EXPECT_FLOAT_EQ(credits->GetOffset(), -50.0f);
  RunLua("Credits_SetPaused('credits')");  // nil is false
  After(credits, 1000);
  EXPECT_FLOAT_EQ(credits->GetOffset(), -100.0f);
  // A description with no size and no items can still start out paused.
  TCredits* paused = Make<TCredits>("CreditsWindow { name = 'held', paused = true }", "held");
  ASSERT_NE(paused, nullptr);
  EXPECT_TRUE(paused->IsPaused());
}

TEST_F(CreditsTest, WithoutItemsOnEndRunsOnceTheOffsetFallsBelowZero) {
  Start();
  // With no items the total height is 0, so the offset only has to drop below zero to end.
  TCredits* credits = MakeCredits("speed = 100, onEnd = function() Record('end') end");
  ASSERT_NE(credits, nullptr);
  EXPECT_FLOAT_EQ(credits->GetTotalHeight(), 0.0f);
  After(credits, 10);
  // 10 ms at 100 px/s gives -1, which is below zero, so onEnd runs and the offset wraps to 100.
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"end"}));
  EXPECT_FLOAT_EQ(credits->GetOffset(), 100.0f);
  After(credits, 1000);
  // 1000 ms brings the offset from 100 to exactly 0, which is not below zero, so onEnd does not
  // run.
  EXPECT_TRUE(TakeJournal().empty());
  After(credits, 10);
  // The next 10 ms reaches -1 again, so onEnd runs once more.
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"end"}));
}

}  // namespace
