// Choosing a hidden-object scene's list on the seeded C runtime generator:
// list sizes and successive replays, the local item (on every list, never
// first), the linked phase (half the candidates, four per trigger, the
// triggers made available), and the edge cases (every list item hidden,
// linked items without any trigger).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ISpyTestSupport.h"

using namespace VK50;

namespace {

class ISpyListTest : public ISpyTest {
 protected:
  int CountOnList(char prefix) const {
    int n = 0;
    for (const std::string& name : ListNames()) n += name[0] == prefix ? 1 : 0;
    return n;
  }
};

TEST_F(ISpyListTest, ListSizesAndSuccessiveReplaysKeepEarlierItemsOutUntilAllWereUsed) {
  MakeScene(Plain(15) + Slots(false));
  Show();
  const std::vector<std::string> first = ListNames();
  ASSERT_EQ(first.size(), 12u);
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), 12u);

  mScene->Replay();
  const std::vector<std::string> second = ListNames();
  ASSERT_EQ(second.size(), 3u) << "only the three items not used yet";
  for (const std::string& name : second) EXPECT_EQ(std::count(first.begin(), first.end(), name), 0) << name;

  // Every candidate was used: the history is emptied and a full list chosen.
  mScene->Replay();
  EXPECT_EQ(ListNames().size(), 12u);

  // The same seed gives the same first list.
  Hide();
  crt_srand(7);
  Show();
  EXPECT_EQ(ListNames(), first);
}

TEST_F(ISpyListTest, AFewCandidatesAllGoOnTheListAndASceneWithoutItemsHasNone) {
  MakeScene(Plain(5) + Slots(false));
  Show();
  EXPECT_EQ(ListNames().size(), 5u);
  EXPECT_TRUE(mScene->IsItemInList("p3"));
  EXPECT_FALSE(mScene->IsItemInList(""));
  Hide();

  // Only slots: nothing to find (the background is not available).
  MakeScene(Slots(false));
  mScene->SetName("empty");
  Show();
  EXPECT_EQ(mScene->GetListCount(), 0);
}

TEST_F(ISpyListTest, TheLocalItemIsOnEveryListAndNeverFirst) {
  MakeScene(Plain(15) + Slots(false));
  Show();
  mScene->SetLocalItem("p4");
  for (int run = 0; run < 20; ++run) {
    mScene->Restart();
    const std::vector<std::string> names = ListNames();
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "p4"), 1) << "run " << run;
    EXPECT_NE(names[0], "p4") << "run " << run;
  }
  // A replay forgets the local item.
  mScene->Replay();
  EXPECT_FALSE(mScene->GetNameText(TISpyWindow::kLocalItemName).HasText());
}

TEST_F(ISpyListTest, TheLinkedPhaseTakesHalfTheCandidatesAndAtMostFourPerTrigger) {
  struct Case {
    int linked;
    int expected;
  };
  for (const Case c : {Case{6, 3}, Case{10, 4}, Case{1, 1}}) {
    MakeScene(Trigger("t1", 90) + Linked(c.linked, "t1") + Plain(15) + Slots(false));
    Show();
    EXPECT_EQ(CountOnList('l'), c.expected) << c.linked << " linked candidates";
    EXPECT_EQ(mScene->GetListCount(), 12);
    // The trigger of hidden list items is offered.
    EXPECT_TRUE(Child("t1")->HasState(itAvailable | itTrigger));
    Hide();
    mScene->GetParent()->RemoveChild(mScene);
    mManager->SafeDestroyWindow(mScene);
  }
}

TEST_F(ISpyListTest, ASingleLinkedCandidateThatIsTheLocalItemIsNotTakenTwice) {
  MakeScene(Trigger("t1", 90) + Linked(1, "t1") + Plain(3) + Slots(false));
  mScene->SetNameText(TISpyWindow::kLocalItemName, "l0");
  Show();
  const std::vector<std::string> names = ListNames();
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(std::count(names.begin(), names.end(), "l0"), 1);
}

TEST_F(ISpyListTest, TriggersOfLinkedItemsOffTheListStayUnavailable) {
  MakeScene(Trigger("t1", 90) + Trigger("t2", 91) + Linked(1, "t1") + Plain(15) + Slots(false));
  Show();
  ASSERT_EQ(CountOnList('l'), 1);
  EXPECT_TRUE(Child("t1")->HasState(itAvailable));
  EXPECT_FALSE(Child("t2")->HasState(itAvailable));
  EXPECT_TRUE(Child("t2")->HasState(itTrigger));
}

TEST_F(ISpyListTest, AListOfHiddenItemsOnlyKeepsItsOrderInsteadOfDrawingForever) {
  MakeScene(Trigger("t1", 90) + Linked(4, "t1") + Slots(false));
  Show();
  const std::vector<std::string> names = ListNames();
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& name : names) EXPECT_TRUE(Child(name)->HasState(itHidden));
}

TEST_F(ISpyListTest, LinkedItemsWithoutAnyTriggerAreUnlimited) {
  MakeScene(Linked(10, "nowhere") + Plain(15) + Slots(false));
  Show();
  EXPECT_EQ(CountOnList('l'), 5) << "half of ten, more than four per trigger";
}

TEST_F(ISpyListTest, ItemsInitAndResetHooksRunAroundEachList) {
  RunLua("gInit, gReset = 0, 0");
  MakeScene(Plain(3) + Slots(false),
            "OnItemsInit = function() gInit = gInit + 1 end, OnItemsReset = function() gReset = gReset + 1 end");
  Show();
  mScene->Replay();
  EXPECT_TRUE(LuaBool("gInit == 2 and gReset == 1"));
}

}  // namespace
