#include "core/gui/TTextScroller.h"

#include <gtest/gtest.h>

#include <string>

#include "TextWindowTestSupport.h"
#include "core/foundation/TClock.h"
#include "core/render/TTextGraphic.h"

namespace {

using namespace VK50;
using VK50::testing::LitRect;

class TextScrollerTest : public gui_test::TextWindowTest {
 protected:
  void SetUp() override {
    TextWindowTest::SetUp();
    mClock = mScreen->GetClock();
    mClock->Pause();
    mClock->SetTime(0);
  }
  // White box-font text in a 200 x 40 window at (100, 100).
  TTextScroller* MakeStory(const char* label) {
    return Make(new TTextScroller, mScreen,
                std::string("{ x = 100, y = 100, w = 200, h = 40, font = { 'fonts/box', 20, { 1, 1, 1, 1 } }, "
                            "label = '") +
                    label + "' }");
  }
  void Tick(TWindow* window, int ms) {
    mNow += ms;
    mClock->SetTime(mNow);
    EXPECT_TRUE(window->Update());
  }

  std::shared_ptr<TClock> mClock;
  int mNow = 0;
};

TEST_F(TextScrollerTest, ATextThatFitsIgnoresDrags) {
  TTextScroller* story = MakeStory("a\\nb");
  EXPECT_FALSE(story->GetDrag().IsScrollable());
  EXPECT_FALSE(story->OnMouseDown(TPoint{10, 30}));
  EXPECT_FALSE(story->OnMouseMove(TPoint{10, 0}));
  Tick(story, 1000);
  EXPECT_EQ(story->GetGraphic()->GetFirstLine(), 0.0f);
}

TEST_F(TextScrollerTest, DraggingScrollsByLinesAndNewTextStartsAtTheTop) {
  // Five lines in two lines' height: scroll limit 3, a range of 3 x 20 pixels.
  TTextScroller* story = MakeStory("a\\nb\\nx\\ny\\nz");
  ASSERT_TRUE(story->GetDrag().IsScrollable());
  ASSERT_TRUE(story->OnMouseDown(TPoint{10, 30}));
  EXPECT_TRUE(story->OnMouseMove(TPoint{10, 0}));
  EXPECT_EQ(story->GetDrag().GetTarget(), 0.5f);
  EXPECT_TRUE(story->OnMouseUp(TPoint{10, 0}));
  Tick(story, 1000);
  EXPECT_EQ(story->GetGraphic()->GetFirstLine(), 1.75f);
  // From line 1, moved up by three quarters of a line and cut at the top.
  EXPECT_EQ(LitRect(Frame()), TRect(102, 100, 109, 139));

  // The pointer leaving ends a drag where it is.
  ASSERT_TRUE(story->OnMouseDown(TPoint{10, 30}));
  EXPECT_TRUE(story->OnMouseLeave());
  EXPECT_EQ(story->GetDrag().GetDragState(), TScrollDrag::kIdle);
  EXPECT_EQ(story->GetDrag().GetPosition(), 0.5f);

  story->SetText("a\nb\nx\ny");
  EXPECT_EQ(story->GetGraphic()->GetFirstLine(), 0.0f);
  EXPECT_EQ(story->GetDrag().GetPosition(), 0.0f);
  EXPECT_EQ(story->GetDrag().GetTarget(), 0.0f);
  EXPECT_TRUE(story->GetDrag().IsScrollable());
  story->SetText("a");
  EXPECT_FALSE(story->GetDrag().IsScrollable());
}

}  // namespace
