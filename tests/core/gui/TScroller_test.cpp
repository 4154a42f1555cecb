/*
 * Tests the scroller built by the GUI script. It puts its children in a clipping content window
 * and turns drags into a target between 0 and 1 over its scroll range. Each update eases the
 * position toward that target using the screen's clock, and a drag may overshoot either end by a
 * quarter before springing back. The fixture registers two 300-pixel banded images and pauses the
 * clock at 0; Tick advances mNow and calls Update. For a 300-pixel image in the 100-pixel scroller
 * the range is 200, so a position of 1 moves the content by 200 pixels.
 */
#include "core/gui/TScroller.h"

#include <gtest/gtest.h>

#include <string>

#include "WidgetScriptTestSupport.h"
#include "core/foundation/TClock.h"

namespace {

using namespace VK50;
using sprite_test::kBlue;
using sprite_test::kGreen;
using sprite_test::kRed;

constexpr std::uint32_t kBlack = 0xff000000u;

class ScrollerTest : public gui_test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // Bands of 100 pixels: red, green, blue from the top (or the left).
    AddImage("rows.png", Image(100, 300, [](int, int y) { return y < 100 ? kRed : y < 200 ? kGreen : kBlue; }));
    AddImage("columns.png", Image(300, 100, [](int x, int) { return x < 100 ? kRed : x < 200 ? kGreen : kBlue; }));
    mClock = mScreen->GetClock();
    mClock->Pause();
    mClock->SetTime(0);
  }
  // A 100 x 100 scroller at (100, 100) made by the GUI script.
  TScroller* MakeList(const std::string& keys, const std::string& children) {
    Run("MakeDialog { Scroller { name = 'list', x = 100, y = 100, w = 100, h = 100, " + keys + " " + children +
        " } }");
    auto* list = static_cast<TScroller*>(TWindow::FindChild(mScreen, "list", -1));
    EXPECT_NE(list, nullptr);
    return list;
  }
  // Moves the clock on and runs the scroller's update.
  void Tick(TWindow* window, int ms) {
    mNow += ms;
    mClock->SetTime(mNow);
    EXPECT_TRUE(window->Update());
  }
  // The centre of the scroller, which sits at (100, 100) and is 100 pixels square.
  std::uint32_t CentreColour() { return Frame().At(150, 150); }

  std::shared_ptr<TClock> mClock;
  int mNow = 0;
};

TEST_F(ScrollerTest, ChildrenThatFitAreNotScrollable) {
  TScroller* list = MakeList("", "Window { name = 'small', w = 50, h = 50 }");
  // The 50 x 50 child fits, so the mouse handlers decline every event and the content stays at (0,
  // 0, 100, 100) after an update.
  EXPECT_FALSE(list->GetDrag().IsScrollable());
  EXPECT_FALSE(list->OnMouseDown(TPoint{50, 50}));
  EXPECT_FALSE(list->OnMouseMove(TPoint{50, -500}));
  EXPECT_FALSE(list->OnMouseUp(TPoint{50, -500}));
  Tick(list, 1000);
  EXPECT_EQ(list->GetContent()->GetRect(), TRect(0, 0, 100, 100));
}

TEST_F(ScrollerTest, ADragPastTheEndStopsAQuarterBeyondAndSpringsBack) {
  TScroller* list = MakeList("", "Bitmap { image = 'rows.png' }");
  EXPECT_EQ(CentreColour(), kRed);
  ASSERT_TRUE(list->OnMouseDown(TPoint{50, 50}));
  // An upward drag of 1000 pixels would mean 5 ranges, but the target is held at 1.25.
  EXPECT_TRUE(list->OnMouseMove(TPoint{50, -950}));
  EXPECT_EQ(list->GetDrag().GetTarget(), 1.25f);
  EXPECT_EQ(list->GetDrag().GetDragState(), TScrollDrag::kDragging);
  EXPECT_TRUE(list->OnMouseUp(TPoint{50, -950}));
  for (int i = 0; i < 100; ++i) Tick(list, 100);
  EXPECT_EQ(list->GetDrag().GetPosition(), 1.0f);
  EXPECT_EQ(list->GetDrag().GetTarget(), 1.0f);
  // Settled at 1, the content's top is moved up by the whole range of 200.
  EXPECT_EQ(list->GetContent()->GetRect(), TRect(0, -200, 100, 100));
  // The last band shows; nothing of the content is drawn outside the scroller.
  const d3d9test::Pixels frame = Frame();
  EXPECT_EQ(frame.At(150, 150), kBlue);
  // y 90 and y 210 lie just above and below the scroller's 100..200 span, so the clipped content
  // leaves them black.
  EXPECT_EQ(frame.At(150, 90), kBlack);
  EXPECT_EQ(frame.At(150, 210), kBlack);
}

TEST_F(ScrollerTest, OneUpdateEasesTargetAndPositionByTheTimeStep) {
  // Range 200: dragging up 240 pixels aims at 1.2. After 0.1 s (k = 0.5) the
  // target is 1.1 and the position halfway from 0 to it.
  TScroller* list = MakeList("", "Bitmap { image = 'rows.png' }");
  ASSERT_TRUE(list->OnMouseDown(TPoint{50, 90}));
  list->OnMouseMove(TPoint{50, -150});
  EXPECT_FLOAT_EQ(list->GetDrag().GetTarget(), 1.2f);
  Tick(list, 100);
  EXPECT_FLOAT_EQ(list->GetDrag().GetTarget(), 1.1f);
  EXPECT_FLOAT_EQ(list->GetDrag().GetPosition(), 0.55f);
  // -110 is the position 0.55 times the range of 200.
  EXPECT_EQ(list->GetContent()->GetRect().top, -110);
  // Screen y 150 is content row 50 + 110 = 160, which lies in the green band.
  EXPECT_EQ(CentreColour(), kGreen);
  // A time step over a second counts as one second: k is 1, both settle.
  Tick(list, 5000);
  EXPECT_EQ(list->GetDrag().GetPosition(), 1.0f);
}

TEST_F(ScrollerTest, AHorizontalScrollerFollowsSidewaysDrags) {
  TScroller* list = MakeList("horizontal = true,", "Bitmap { image = 'columns.png' }");
  ASSERT_TRUE(list->OnMouseDown(TPoint{50, 50}));
  list->OnMouseMove(TPoint{50, -500});
  // Only the sideways move counts: -100 pixels over the range of 200 gives 0.5.
  EXPECT_EQ(list->GetDrag().GetTarget(), 0.0f) << "moves across the orientation are ignored";
  list->OnMouseMove(TPoint{-50, -500});
  EXPECT_EQ(list->GetDrag().GetTarget(), 0.5f);
  Tick(list, 1000);
  // Half the range moves the content left by 100, so the green middle column sits at the centre.
  EXPECT_EQ(list->GetContent()->GetRect(), TRect(-100, 0, 200, 100));
  EXPECT_EQ(CentreColour(), kGreen);
}

TEST_F(ScrollerTest, ChildrenAddedLaterGoIntoTheContentWindow) {
  TScroller* list = MakeList("", "Bitmap { name = 'first', image = 'rows.png' }");
  TWindow* content = list->GetContent();
  EXPECT_EQ(content->GetParent(), list);
  EXPECT_TRUE(content->GetClipping());
  EXPECT_EQ(TWindow::FindChild(mScreen, "first", -1)->GetParent(), content);
  auto* later = new TWindow;
  // AddChild on the scroller puts the child in the content window and turns on its clipping;
  // RemoveChild finds it there and clears its parent.
  list->AddChild(later, false);
  EXPECT_EQ(later->GetParent(), content);
  EXPECT_TRUE(later->GetClipping());
  EXPECT_TRUE(list->RemoveChild(later));
  EXPECT_EQ(later->GetParent(), nullptr);
  delete later;
  EXPECT_EQ(list->GetChildren().GetCount(), 1u) << "only the content window";
}

}  // namespace
