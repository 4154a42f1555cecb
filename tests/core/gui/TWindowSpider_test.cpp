/*
 * Exercises the window spiders, visitor objects that TWindow::VisitChildren calls once per child
 * until Visit answers false. Each test builds a small tree, runs one spider over it, and checks
 * the effect through the recording journal or the windows' state. VisitChildren(spider, false)
 * goes front to back, the front being the child added last, and true goes back to front. Windows
 * made with new belong to their parent or to the deferred-deletion queue, unless a spider removes
 * and deletes them itself.
 */
#include "core/gui/TWindowSpider.h"

#include <string>
#include <vector>

#include "GuiTestSupport.h"

namespace {

using namespace VK50;
using gui_test::GuiFixture;
using gui_test::TRecordingWindow;

class WindowSpiderTest : public GuiFixture {};

// The walk starts at the modal window's children, so the modal itself is not visited. The
// grandchild B is popped before its parent A, so the notice reaches a subtree bottom-up.
TEST_F(WindowSpiderTest, ModalPoppedReachesChildrenBeforeParentsAndNotTheModal) {
  auto* modal = new TModalWindow;
  mScreen->AddChild(modal, false);
  auto* a = new TRecordingWindow("A", &mJournal);
  modal->AddChild(a, false);
  auto* b = new TRecordingWindow("B", &mJournal);
  a->AddChild(b, false);
  TModalPoppedSpider spider;
  modal->VisitChildren(spider, false);
  EXPECT_EQ(mJournal, (std::vector<std::string>{"B:popped", "A:popped"}));
}

// The accumulator starts at the window's own 100x50 and is widened by each child's far edges. The
// first child ends at right 80, bottom 10, and the second at right 10, bottom 120, giving 100 and
// 120; FitToChildren reaches the same size.
TEST_F(WindowSpiderTest, GetLargestStartsFromTheWindowsOwnSize) {
  TWindow window;
  window.SetSize(100, 50);
  AddWindow(&window, 20, 0, 60, 10);
  AddWindow(&window, 0, 100, 10, 20);
  GetLargest largest(window.GetWidth(), window.GetHeight());
  window.VisitChildren(largest, false);
  EXPECT_EQ(largest.GetRight(), 100);
  EXPECT_EQ(largest.GetBottom(), 120);
  window.FitToChildren();
  EXPECT_EQ(window.GetLocalRect(), TRect(0, 0, 100, 120));
}

// Children are unlinked at once but deleted only when the manager flushes its queue. b was added
// last, so it is at the front and is deleted first.
TEST_F(WindowSpiderTest, DeleteChildrenDetachesNowAndDeletesAtTheNextDeferredDeletion) {
  auto* window = new TRecordingWindow("parent", &mJournal);
  mScreen->AddChild(window, false);
  auto* a = new TRecordingWindow("a", &mJournal);
  window->AddChild(a, false);
  auto* b = new TRecordingWindow("b", &mJournal);
  window->AddChild(b, false);
  window->DeleteChildren();
  EXPECT_TRUE(window->GetChildren().IsEmpty());
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_TRUE(mJournal.empty());
  mManager->DestroyPendingWindows();
  EXPECT_EQ(mJournal, (std::vector<std::string>{"b:deleted", "a:deleted"}));
}

// Removes and deletes every child it visits.
class TRemoveSpider : public TWindowSpider {
 public:
  explicit TRemoveSpider(TWindow* parent) : mParent(parent) {}
  // Unlinks and deletes the window in the middle of the walk, so the test shows that VisitChildren
  // copes with losing the child it is on.
  bool Visit(TWindow* window) override {
    mVisited.push_back(window->GetName().Data());
    mParent->RemoveChild(window);
    delete window;
    return true;
  }
  TWindow* mParent;
  std::vector<std::string> mVisited;
};

// Stops after the first visit.
class TFirstSpider : public TWindowSpider {
 public:
  // Answering false ends the walk, so only the first child in the chosen direction is recorded.
  bool Visit(TWindow* window) override {
    mVisited.push_back(window->GetName().Data());
    return false;
  }
  std::vector<std::string> mVisited;
};

TEST_F(WindowSpiderTest, AVisitorMayRemoveTheChildItVisitsInEitherDirection) {
  for (bool backToFront : {false, true}) {
    TWindow parent;
    // Adding c, b, a leaves a at the front, so front to back is a, b, c.
    for (const char* name : {"c", "b", "a"}) AddWindow(&parent, 0, 0, 1, 1, name);
    TFirstSpider first;
    parent.VisitChildren(first, backToFront);
    EXPECT_EQ(first.mVisited, std::vector<std::string>{backToFront ? "c" : "a"});
    TRemoveSpider spider(&parent);
    parent.VisitChildren(spider, backToFront);
    EXPECT_EQ(spider.mVisited,
              backToFront ? (std::vector<std::string>{"c", "b", "a"}) : (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(parent.GetChildren().IsEmpty());
  }
}

// The local window records the value passed to SetCovered; the spider built with true must reach
// the grandchild as well as the direct child.
TEST_F(WindowSpiderTest, CoveredStateReachesTheWholeSubtree) {
  struct TCoverWindow : TWindow {
    void SetCovered(bool covered) override { mCovered = covered; }
    bool mCovered = false;
  };
  TWindow root;
  auto* child = new TCoverWindow;
  root.AddChild(child, false);
  auto* grandchild = new TCoverWindow;
  child->AddChild(grandchild, false);
  TWindowAnimationSuspendedSpider spider(true);
  root.VisitChildren(spider, false);
  EXPECT_TRUE(child->mCovered);
  EXPECT_TRUE(grandchild->mCovered);
}

TEST_F(WindowSpiderTest, ZoomStateFollowsIntoChildrenThatChanged) {
  TWindow root;
  TWindow* child = AddWindow(&root, 0, 0, 10, 10);
  TWindow* grandchild = AddWindow(child, 0, 0, 10, 10);
  TWindow* fixed = AddWindow(&root, 0, 0, 10, 10);
  TWindow* underFixed = AddWindow(fixed, 0, 0, 10, 10);
  // fixed is made not zoomable, which answers true, and a second call answers false; the spider
  // below still makes fixed and the window under it zoomable.
  EXPECT_TRUE(fixed->SetZoomable(false, false));
  ASSERT_EQ(fixed->GetZoomMode(), kZoomNotZoomable);
  EXPECT_FALSE(fixed->SetZoomable(false, true));
  TSetZoomableSpider spider(true, true);
  root.VisitChildren(spider, false);
  EXPECT_EQ(child->GetZoomMode(), kZoomZoomable);
  EXPECT_EQ(grandchild->GetZoomMode(), kZoomZoomable);
  EXPECT_EQ(fixed->GetZoomMode(), kZoomZoomable);
  EXPECT_EQ(underFixed->GetZoomMode(), kZoomZoomable);
  EXPECT_EQ(child->GetRect(), TRect(0, 0, 10, 10)) << "the identity mapping keeps the rectangle";
}

}  // namespace
