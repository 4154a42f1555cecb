/*
 * Covers the TWindow core: serial ids and the flag word they seed, flag changes, lookup by name,
 * child order, shown and covered state, mouse-leave on hide, destruction, Lua-driven init,
 * animation tasks, coordinate mapping and gesture routing. Most tests hang windows under the
 * fixture's screen, which is itself a modal window, because animation and covering work through a
 * modal ancestor and deferred deletion works through the manager. Recording windows append events
 * to the journal, and TakeLog collects warnings, so a test usually calls TakeLog once to discard
 * earlier output before the step it checks.
 */
#include "core/gui/TWindow.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "core/gui/TKeptChildLookup.h"
#include "core/gui/TWindowSpider.h"
#include "core/gui/TWindowStyle.h"
#include "core/script/TLuaObjectWrapper.h"

namespace {

using namespace VK50;
using gui_test::GuiFixture;
using gui_test::TRecordingWindow;

class WindowTest : public GuiFixture {};

// Lists child names from the front of the list, where the child added last sits.
std::vector<std::string> Names(const TWindow* parent) {
  std::vector<std::string> names;
  TQvIterator<TWindow*> it(parent->GetChildren().Begin());
  for (; it.Value() != nullptr; it.Next()) names.push_back((*it.Value())->GetName().Data());
  return names;
}

TEST(WindowSerialTest, FirstWindowOfTheProcessHasSerialZero) {
  // A fresh process, whatever other tests ran in this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TWindow window;
        std::exit(window.GetSerialId() == 0 && window.GetFlags() == 0x300 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(WindowTest, NewWindowsCarryTheirSerialInTheTopByte) {
  TWindow first;
  // With 300 windows the serial passes 255, which checks that only its low byte lands in bits 24
  // to 31: serial 0x1234 would give flags 0x34000300.
  for (int i = 0; i < 300; ++i) {
    TWindow window;
    const std::uint32_t serial = static_cast<std::uint32_t>(window.GetSerialId());
    ASSERT_EQ(serial, static_cast<std::uint32_t>(first.GetSerialId()) + i + 1);
    ASSERT_EQ(window.GetFlags(), 0x300u | ((serial & 0xffu) << 24));
  }
  char id[32];
  // The id is the serial in lowercase hex, padded with spaces to eight characters; serial 26 would
  // give six spaces and then 1a.
  std::snprintf(id, sizeof id, "%8x", static_cast<unsigned>(first.GetSerialId()));
  EXPECT_EQ(first.GetID(), TString(id));
  EXPECT_EQ(first.GetID().Length(), 8);
  // IsA matches the exact type, while IsKindOf also accepts a base: the screen is a TModalWindow
  // and a kind of Window.
  EXPECT_TRUE(first.IsA(TypeIdentityOf(&Window)));
  EXPECT_FALSE(first.IsA(TModalWindow::TypeIdentity()));
  EXPECT_TRUE(mScreen->IsA(TModalWindow::TypeIdentity()));
  EXPECT_TRUE(mScreen->IsKindOf(TypeIdentityOf(&Window)));
}

TEST_F(WindowTest, SetFlagsLogsFixedBitsAndAppliesTheChangeableOnes) {
  TWindow* window = AddWindow(mScreen, 0, 0, 10, 10);
  const std::uint32_t before = window->GetFlags();
  TakeLog();
  // 0x1 and 0x2 cannot be changed this way. One warning lists them as 00000003 and they stay as
  // they were, while setting 0x40000 and clearing 0x100 take effect.
  window->SetFlags((before | 0x1 | 0x2 | 0x40000) & ~0x100u);
  const std::vector<std::string> log = TakeLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].find("Warning: SetFlags["), 0u);
  EXPECT_NE(log[0].find(": 00000003"), std::string::npos) << log[0];
  EXPECT_EQ(window->GetFlags(), (before | 0x40000) & ~0x100u);

  window->SetFlags(window->GetFlags() ^ 0x1);
  const std::vector<std::string> second = TakeLog();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].substr(second[0].size() - 8), "00000001");
  // SetFlag on a changeable bit applies it without a warning.
  window->SetFlag(0x8, true);
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_NE(window->GetFlags() & 0x8, 0u);
}

TEST_F(WindowTest, FindChildTakesTheShallowestWithinTheDepth) {
  TWindow* dialog = AddWindow(mScreen, 0, 0, 100, 100, "dialog");
  TWindow* panel = AddWindow(dialog, 0, 0, 50, 50, "panel");
  TWindow* deep = AddWindow(panel, 0, 0, 10, 10, "ok");
  TWindow* shallow = AddWindow(dialog, 0, 0, 10, 10, "ok");
  TWindow* outside = AddWindow(mScreen, 0, 0, 10, 10, "ok");

  // Depth -1 is unlimited, 0 tests only the root itself and 1 its direct children; shallow at
  // depth one wins over deep at depth two.
  EXPECT_EQ(TWindow::FindChild(dialog, "ok", -1), shallow);
  EXPECT_EQ(TWindow::FindChild(dialog, "ok", 0), nullptr);
  EXPECT_EQ(TWindow::FindChild(dialog, "ok", 1), shallow);
  EXPECT_EQ(TWindow::FindChild(panel, "ok", -1), deep);
  EXPECT_EQ(TWindow::FindChild(dialog, "dialog", 0), dialog);
  EXPECT_EQ(TWindow::FindChild(mScreen, "ok", -1), outside) << "among equal depths the one named last";

  TQvLinkList<TWindow*> all;
  all.PushBack(dialog);
  // FindAllByName replaces the list's contents, so the dialog pushed first is gone, and it lists
  // deep before shallow.
  TWindow::FindAllByName(dialog, "ok", -1, all);
  ASSERT_EQ(all.GetCount(), 2u);
  EXPECT_EQ(all.Front(), deep);
  EXPECT_EQ(all.Back(), shallow);
  TWindow::FindAllByName(dialog, "ok", 1, all);
  ASSERT_EQ(all.GetCount(), 1u);
  EXPECT_EQ(all.Front(), shallow);

  // Lookups follow renames at once, and renaming a window to the same name again must not add a
  // second entry.
  shallow->SetName("cancel");
  EXPECT_EQ(TWindow::FindChild(dialog, "ok", -1), deep);
  EXPECT_EQ(TWindow::FindChild(dialog, "cancel", -1), shallow);
  shallow->SetName("cancel");
  TWindow::FindAllByName(mScreen, "cancel", -1, all);
  EXPECT_EQ(all.GetCount(), 1u) << "a (name, window) pair is entered once";
}

// A kept lookup answers as FindChild does after every kind of change of the
// tree, and never a window that is gone.
TEST_F(WindowTest, AKeptLookupAnswersAsFindChildAfterEveryChangeOfTheTree) {
  TWindow* dialog = AddWindow(mScreen, 0, 0, 100, 100, "dialog");
  TWindow* panel = AddWindow(dialog, 0, 0, 50, 50, "panel");
  TWindow* deep = AddWindow(panel, 0, 0, 10, 10, "ok");
  TKeptChildLookup kept;
  // Each lookup is asked twice, so both a first answer and a repeated one are checked against a
  // fresh FindChild.
  auto agrees = [&](const TWindow* root, int maxDepth) {
    TWindow* expected = TWindow::FindChild(root, "ok", maxDepth);
    return kept.Find(root, "ok", maxDepth) == expected && kept.Find(root, "ok", maxDepth) == expected;
  };
  EXPECT_TRUE(agrees(dialog, -1));
  EXPECT_EQ(kept.Find(dialog, "ok", -1), deep);
  EXPECT_TRUE(agrees(dialog, 1)) << "another depth";
  EXPECT_TRUE(agrees(panel, -1)) << "another root";

  TWindow* shallow = AddWindow(dialog, 0, 0, 10, 10, "ok");
  EXPECT_TRUE(agrees(dialog, -1)) << "made";
  EXPECT_EQ(kept.Find(dialog, "ok", -1), shallow);
  shallow->SetName("cancel");
  EXPECT_TRUE(agrees(dialog, -1)) << "renamed away";
  shallow->SetName("ok");
  EXPECT_TRUE(agrees(dialog, -1)) << "renamed back";
  ASSERT_TRUE(dialog->RemoveChild(shallow));
  EXPECT_TRUE(agrees(dialog, -1)) << "removed";
  panel->AddChild(shallow, false);
  EXPECT_TRUE(agrees(dialog, -1)) << "added elsewhere";
  ASSERT_TRUE(panel->RemoveChild(shallow));
  // After a window it returned is deleted, the kept lookup must fall back to the next match, then
  // to null.
  delete shallow;
  EXPECT_TRUE(agrees(dialog, -1)) << "destroyed";
  EXPECT_EQ(kept.Find(dialog, "ok", -1), deep);
  ASSERT_TRUE(panel->RemoveChild(deep));
  delete deep;
  EXPECT_EQ(kept.Find(dialog, "ok", -1), nullptr);
}

TEST_F(WindowTest, AddChildOfAListedChildReappliesItsSize) {
  TWindow* child = AddWindow(mScreen, 0, 0, 1024, 768);
  // A child as large as the 1024x768 screen with the cover flag counts as covering; that state is
  // cleared by hand before the child is added again.
  child->SetFlag(kWindowCovers, true);
  EXPECT_TRUE(mScreen->IsCoveringChild(child));
  mScreen->SetCoveringChild(child, false);
  // Adding a child that is already listed answers true and does not list it twice.
  EXPECT_TRUE(mScreen->AddChild(child, false));
  EXPECT_EQ(mScreen->GetChildren().GetCount(), 1u);
  EXPECT_TRUE(mScreen->IsCoveringChild(child)) << "the size re-applied refreshed the cover state";
}

TEST_F(WindowTest, AddChildDiscardsAChildWhoseActivateRefuses) {
  auto* child = new TRecordingWindow("refuser", &mJournal);
  child->mActivates = false;
  // Activation is asked for with true. On refusal the child is left unlinked and queued for
  // deferred deletion instead of being deleted at once.
  EXPECT_FALSE(mScreen->AddChild(child, true));
  EXPECT_TRUE(mScreen->GetChildren().IsEmpty());
  EXPECT_EQ(child->GetParent(), nullptr);
  EXPECT_TRUE(mManager->IsPendingDestroy(child));
  mManager->DestroyPendingWindows();
  EXPECT_EQ(mJournal, std::vector<std::string>{"refuser:deleted"});
}

TEST_F(WindowTest, ReorderMovesWithinTheParent) {
  struct Case {
    const char* window;
    int mode;
    const char* reference;
    std::vector<std::string> order;
    bool moved;
  };
  // Worked from a, b, c, d with a at the front. Mode 0 sends the window to the back, 1 to the
  // front, 2 one step toward the front and 3 one step back. Mode 7 puts it just in front of the
  // reference, or at the back when the reference is null or not a sibling. A move that leaves the
  // order unchanged does not mark the layout changed.
  const Case cases[] = {
      {"b", 0, nullptr, {"a", "c", "d", "b"}, true},
      {"c", 1, nullptr, {"c", "a", "b", "d"}, true},
      {"c", 2, nullptr, {"a", "c", "b", "d"}, true},
      {"b", 3, nullptr, {"a", "c", "b", "d"}, true},
      {"a", 2, nullptr, {"a", "b", "c", "d"}, false},
      {"d", 3, nullptr, {"a", "b", "c", "d"}, false},
      {"d", 7, "b", {"a", "d", "b", "c"}, true},
      {"a", 7, "d", {"b", "c", "a", "d"}, true},
      {"b", 7, nullptr, {"a", "c", "d", "b"}, true},
      {"b", 7, "stranger", {"a", "c", "d", "b"}, true},
  };
  for (const Case& c : cases) {
    TWindow parent;
    TWindow stranger;
    stranger.SetName("stranger");
    TWindow* windows[4];
    // Adding d first and a last leaves a at the front.
    for (int i = 3; i >= 0; --i) windows[i] = AddWindow(&parent, 0, 0, 1, 1, std::string(1, 'a' + i).c_str());
    ASSERT_EQ(Names(&parent), (std::vector<std::string>{"a", "b", "c", "d"}));
    TWindow* reference = c.reference == nullptr                    ? nullptr
                         : std::string(c.reference) == "stranger" ? &stranger
                                                                  : windows[c.reference[0] - 'a'];
    mManager->ClearLayoutChanged();
    windows[c.window[0] - 'a']->Reorder(c.mode, reference);
    EXPECT_EQ(Names(&parent), c.order) << c.window << " mode " << c.mode;
    EXPECT_EQ(mManager->IsLayoutChanged(), c.moved) << c.window << " mode " << c.mode;
  }
  TWindow orphan;
  // Reorder on a window without a parent must simply return.
  orphan.Reorder(1, nullptr);
}

TEST_F(WindowTest, IsShownWalksUpToTheModalBoundary) {
  TWindow* panel = AddWindow(mScreen, 0, 0, 100, 100, "panel");
  TWindow* button = AddWindow(panel, 0, 0, 10, 10, "button");
  auto* dialog = new TModalWindow;
  panel->AddChild(dialog, false);
  TWindow* inner = AddWindow(dialog, 0, 0, 10, 10, "inner");
  // IsShown needs the visible and enabled flags on the window and on each ancestor, up to and
  // including the nearest modal window.
  EXPECT_TRUE(button->IsShown());

  panel->SetFlag(kWindowVisible, false);
  EXPECT_FALSE(button->IsShown());
  EXPECT_TRUE(inner->IsShown()) << "the walk ends at the modal window";
  dialog->SetFlag(kWindowEnabled, false);
  EXPECT_FALSE(inner->IsShown()) << "the modal window itself must be shown";
  panel->SetFlag(kWindowVisible, true);
  button->SetFlag(kWindowEnabled, false);
  EXPECT_FALSE(button->IsShown());
}

TEST_F(WindowTest, HidingSendsMouseLeaveToTheTrackedWindowsOfItsSubtree) {
  auto* panel = new TRecordingWindow("panel", &mJournal);
  mScreen->AddChild(panel, false);
  auto* tracked = new TRecordingWindow("tracked", &mJournal);
  panel->AddChild(tracked, false);
  auto* deep = new TRecordingWindow("deep", &mJournal);
  tracked->AddChild(deep, false);
  auto* untracked = new TRecordingWindow("untracked", &mJournal);
  panel->AddChild(untracked, false);
  panel->SetMouseTracking(true);
  tracked->SetMouseTracking(true);
  deep->SetMouseTracking(true);

  // Leave goes to the tracked windows below the hidden one, from the top down, and then to the
  // hidden window itself; the untracked window gets nothing.
  panel->SetFlag(kWindowVisible, false);
  EXPECT_EQ(mJournal, (std::vector<std::string>{"tracked:leave", "deep:leave", "panel:leave"}));
  mJournal.clear();
  // Hiding a window that is already hidden, and then showing it again, sends no leave.
  panel->SetFlag(kWindowVisible, false);
  panel->SetFlag(kWindowVisible, true);
  EXPECT_TRUE(mJournal.empty()) << "only a window that was shown leaves";

  // Removal drops the window from the screen's tracking and flags the tracking as changed;
  // destruction then clears the list.
  mScreen->RemoveChild(panel);
  EXPECT_FALSE(mScreen->IsTracked(panel));
  EXPECT_TRUE(mScreen->GetTrackingChanged());
  mManager->SafeDestroyWindow(panel);
  mManager->DestroyPendingWindows();
  EXPECT_TRUE(mScreen->GetTrackingList().IsEmpty()) << "destroyed windows leave the tracking lists";
}

TEST_F(WindowTest, CoveringChildrenSetTheModalCoverFlag) {
  auto* dialog = new TModalWindow;
  dialog->SetPosition(100, 100);
  dialog->SetSize(200, 200);
  mScreen->AddChild(dialog, false);
  // a fills the 200x200 dialog exactly, and b overhangs it by 10 on every side, spanning -10 to
  // 290; while either child still covers, the dialog keeps kWindowCovers.
  TWindow* a = AddWindow(dialog, 0, 0, 200, 200);
  TWindow* b = AddWindow(dialog, -10, -10, 300, 300);
  EXPECT_EQ(dialog->GetFlags() & kWindowCovers, 0u);
  a->SetFlag(kWindowCovers, true);
  b->SetFlag(kWindowCovers, true);
  EXPECT_NE(dialog->GetFlags() & kWindowCovers, 0u);
  a->SetSize(199, 200);
  EXPECT_NE(dialog->GetFlags() & kWindowCovers, 0u) << "b still covers";
  b->SetFlag(kWindowVisible, false);
  EXPECT_NE(dialog->GetFlags() & kWindowCovers, 0u) << "hidden is not uncovered";
  // With a one pixel short and b's flag cleared, no child covers and the dialog's flag drops.
  b->SetFlag(kWindowCovers, false);
  EXPECT_EQ(dialog->GetFlags() & kWindowCovers, 0u);
  a->SetSize(200, 200);
  EXPECT_NE(dialog->GetFlags() & kWindowCovers, 0u);
  dialog->RemoveChild(a);
  EXPECT_EQ(dialog->GetFlags() & kWindowCovers, 0u);
  delete a;

  // A covering window deeper down leaves with the subtree that is removed.
  TWindow* panel = AddWindow(dialog, 0, 0, 200, 200);
  TWindow* background = AddWindow(panel, 0, 0, 200, 200);
  background->SetFlag(kWindowCovers, true);
  EXPECT_TRUE(dialog->IsCoveringChild(background));
  dialog->RemoveChild(panel);
  EXPECT_FALSE(dialog->IsCoveringChild(background));
  EXPECT_EQ(dialog->GetFlags() & kWindowCovers, 0u);
  delete panel;
}

TEST_F(WindowTest, DestructionDeletesChildrenFrontToBackAndForgetsTheWindow) {
  auto* parent = new TRecordingWindow("parent", &mJournal);
  mScreen->AddChild(parent, false);
  auto* back = new TRecordingWindow("back", &mJournal);
  parent->AddChild(back, false);
  auto* front = new TRecordingWindow("front", &mJournal);
  parent->AddChild(front, false);
  auto* grandchild = new TRecordingWindow("grandchild", &mJournal);
  front->AddChild(grandchild, false);
  mManager->SetFocus(grandchild);
  front->StartTimer(20);
  ASSERT_NE(front->GetAnim(), nullptr);

  // The subtree is unlinked first, then queued twice; the second request only warns, and deletion
  // happens once.
  mScreen->RemoveChild(parent);
  TakeLog();
  mManager->SafeDestroyWindow(parent);
  mManager->SafeDestroyWindow(parent);
  EXPECT_EQ(TakeLog().size(), 1u) << "queued twice: one warning";
  mManager->ClearLayoutChanged();
  mManager->DestroyPendingWindows();
  // Deletion runs parent first, then each child from the front with its whole subtree before the
  // next one: front, grandchild, back.
  EXPECT_EQ(mJournal, (std::vector<std::string>{"parent:deleted", "front:deleted", "grandchild:deleted",
                                                "back:deleted"}));
  // Focus held by a deleted descendant is cleared, and the layout is marked changed.
  EXPECT_EQ(mManager->GetFocus(), nullptr);
  EXPECT_TRUE(mManager->IsLayoutChanged());
  EXPECT_EQ(TWindow::FindChild(mScreen, "grandchild", -1), nullptr);
  TQvLinkList<TWindow*> all;
  TWindow::FindAllByName(nullptr, "front", -1, all);
  EXPECT_TRUE(all.IsEmpty());
  // The detached anim task ends at its next run instead of calling a dead window.
  mJournal.clear();
  // Time 1000 is well past the first due time of 20, so the task is sure to run.
  mScreen->GetClock()->SetTime(1000);
  mScreen->RunTasks(0);
  EXPECT_TRUE(mJournal.empty());
  EXPECT_TRUE(mScreen->GetTaskList().IsEmpty());
}

TEST_F(WindowTest, InitReadsNameVisibilityAndClipping) {
  struct Case {
    const char* table;
    bool visible;
    bool clipping;
  };
  // A missing visible key leaves the window visible. false and 0 hide it and 1 shows it, following
  // the numeric boolean rule.
  const Case cases[] = {
      {"{ name = 'w' }", true, false},
      {"{ name = 'w', visible = false, clipping = true }", false, true},
      {"{ name = 'w', visible = 0 }", false, false},
      {"{ name = 'w', visible = 1 }", true, false},
  };
  for (const Case& c : cases) {
    Run((std::string("desc = ") + c.table).c_str());
    TLuaTable* table = mScript->GetGlobalTable("desc");
    ASSERT_NE(table, nullptr);
    TWindowStyle style(table);
    auto* window = new TWindow;
    // Both pending bits are set by hand so that Init and PostChildrenInit can be seen clearing
    // them.
    window->SetFlags(window->GetFlags() | kWindowInitPending | kWindowPostInitPending);
    mScreen->AddChild(window, false);
    window->Init(style);
    EXPECT_EQ((window->GetFlags() & kWindowVisible) != 0, c.visible) << c.table;
    EXPECT_EQ(window->GetClipping(), c.clipping) << c.table;
    EXPECT_EQ(window->GetName(), TString("w"));
    EXPECT_EQ(window->GetFlags() & kWindowInitPending, 0u);
    TakeLog();
    window->PostChildrenInit(style);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(window->GetFlags() & kWindowPostInitPending, 0u);
    // A second PostChildrenInit, with the bit already clear, logs one message naming the window
    // and the call.
    window->PostChildrenInit(style);
    const std::vector<std::string> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(":TWindow:w]::PostChildrenInit()"), std::string::npos) << log[0];
    mScreen->RemoveChild(window);
    delete window;
    delete table;
  }
}

TEST_F(WindowTest, PostChildrenInitFitsAndSetsTheZoomMode) {
  struct Case {
    const char* table;
    int mode;
    int childMode;
  };
  // zoomable sets the window's mode, and zoomable_childs passes the same choice to its children.
  // zoomable = false gives the fixed mode, which later refuses SetZoomable(true, false).
  const Case cases[] = {
      {"{}", kZoomUnset, kZoomUnset},
      {"{ zoomable = true }", kZoomZoomable, kZoomUnset},
      {"{ zoomable = true, zoomable_childs = true }", kZoomZoomable, kZoomZoomable},
      {"{ zoomable = false, zoomable_childs = true }", kZoomFixedNotZoomable, kZoomNotZoomable},
  };
  for (const Case& c : cases) {
    Run((std::string("desc = ") + c.table).c_str());
    TLuaTable* table = mScript->GetGlobalTable("desc");
    TWindowStyle style(table);
    TWindow window;
    window.SetSize(100, 50);
    TWindow* child = AddWindow(&window, 0, 0, 10, 10);
    window.PostChildrenInit(style);
    EXPECT_EQ(window.GetZoomMode(), c.mode) << c.table;
    EXPECT_EQ(child->GetZoomMode(), c.childMode) << c.table;
    if (c.mode == kZoomFixedNotZoomable) {
      EXPECT_FALSE(window.SetZoomable(true, false));
    }
    delete table;
  }
  Run("desc = { fit = true }");
  TLuaTable* table = mScript->GetGlobalTable("desc");
  TWindowStyle style(table);
  TWindow window;
  window.SetSize(100, 50);
  // The child spans 20 to 80 across and 30 to 120 down. fit keeps the larger of the window's own
  // 100x50 and that extent, giving 100x120.
  AddWindow(&window, 20, 30, 60, 90);
  window.PostChildrenInit(style);
  EXPECT_EQ(window.GetWidth(), 100);
  EXPECT_EQ(window.GetHeight(), 120);
  delete table;
}

TEST_F(WindowTest, AnimationRunsInTheModalWindowsTaskList) {
  auto* window = new TRecordingWindow("anim", &mJournal);
  mScreen->AddChild(window, false);
  // The screen's clock is paused at 0, so task times move only through SetTime.
  mScreen->GetClock()->Pause();
  mScreen->GetClock()->SetTime(0);
  window->StartTimer(20);
  TWindowAnim* anim = window->GetAnim();
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->GetPeriod(), 20);
  // The first due time is the start time plus the period, 0 + 20.
  EXPECT_EQ(anim->GetNextDueTime(), 20);
  EXPECT_EQ(anim->GetClock(), mScreen->GetClock());
  mScreen->RunTasks(0);
  EXPECT_TRUE(mJournal.empty());
  mScreen->GetClock()->SetTime(20);
  mScreen->RunTasks(0);
  EXPECT_EQ(mJournal, std::vector<std::string>{"anim:update"});
  window->mKeepRunning = false;
  mScreen->GetClock()->SetTime(40);
  mScreen->RunTasks(0);
  EXPECT_TRUE(mScreen->GetTaskList().IsEmpty()) << "Update answering false ends the task";
}

TEST_F(WindowTest, GetAnimOutsideAModalWindowMakesNoTask) {
  TWindow loose;
  TWindow* child = AddWindow(&loose, 0, 0, 10, 10);
  TakeLog();
  // Without a modal ancestor, GetAnim logs one warning and returns null, and StartTimer likewise
  // warns once and starts nothing.
  EXPECT_EQ(child->GetAnim(), nullptr);
  EXPECT_EQ(TakeLog().size(), 1u);
  child->StartTimer(20);
  EXPECT_EQ(TakeLog().size(), 1u);
  EXPECT_EQ(child->GetAnim(), nullptr);
}

TEST_F(WindowTest, RectanglesAndPointsFollowTheAncestors) {
  TWindow* panel = AddWindow(mScreen, 100, 50, 200, 200);
  TWindow* child = AddWindow(panel, 10, 20, 500, 30);
  // The child at 10,20 in a panel at 100,50 lands at 110,70, and its 500 width reaches 610. The
  // visible rect stops at the panel's right edge, 300.
  EXPECT_EQ(child->GetScreenRect(), TRect(110, 70, 610, 100));
  EXPECT_EQ(child->GetLocalRect(), TRect(0, 0, 500, 30));
  EXPECT_EQ(child->GetVisibleScreenRect(), TRect(110, 70, 300, 100));
  EXPECT_EQ(child->ScreenToLocal({115, 75}), (TPoint{5, 5}));
  EXPECT_EQ(child->LocalToScreen({5, 5}), (TPoint{115, 75}));
  EXPECT_EQ(child->ParentToLocal({15, 25}), (TPoint{5, 5}));
  EXPECT_EQ(child->LocalToParent({5, 5}), (TPoint{15, 25}));
  EXPECT_EQ(child->GlobalToLocal(TRect(110, 70, 120, 80)), TRect(0, 0, 10, 10));
  panel->SetPosition(-100, -50);
  // Moved to -100,-50, the child spans -90 to 410 across and -30 to 0 down. Clipping to the
  // panel's -100 to 100 and to the screen's 0 edges leaves 0,0 to 100,0.
  EXPECT_EQ(child->GetVisibleScreenRect(), TRect(0, 0, 100, 0));
  EXPECT_EQ(mScreen->GetVisibleScreenRect(), TRect(0, 0, 1024, 768));
}

TEST_F(WindowTest, GesturesGoToTheFirstShownChildThatTakesThem) {
  struct TTaker : TWindow {
    bool OnGesture(const std::shared_ptr<TGesture>&) override {
      ++mCalls;
      return true;
    }
    int mCalls = 0;
  };
  TWindow parent;
  auto* back = new TTaker;
  parent.AddChild(back, false);
  auto* front = new TTaker;
  parent.AddChild(front, false);
  front->SetFlag(kWindowVisible, false);
  auto pinch = std::make_shared<TGesture>();
  // Children are tried from the front: the hidden front child is skipped and the back child takes
  // the gesture.
  EXPECT_TRUE(parent.OnGesture(pinch));
  EXPECT_EQ(front->mCalls, 0);
  EXPECT_EQ(back->mCalls, 1);
  pinch->kind = 2;
  // With kind set to 2, the parent answers false without passing the gesture to any child.
  EXPECT_FALSE(parent.OnGesture(pinch));
  EXPECT_EQ(back->mCalls, 1);
}

}  // namespace
