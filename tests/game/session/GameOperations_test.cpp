// The game controller's small operations other parts call: the click text
// of the game field, the common save's name per edition and the nested
// window lookup.
#include <gtest/gtest.h>

#include "GameHostFixture.h"

using namespace VK50;

namespace {

using GameOperationsTest = GameHostTest;

TEST_F(GameOperationsTest, RunOnClickRunsTheClickTextWithThisItemNamingTheField) {
  // The second argument gives the game window an OnClick text that copies thisItem into a global,
  // so the test can read which name it held.
  StartGame("", ", OnClick = \"gClicked = thisItem\"");
  EXPECT_TRUE(mGame->RunOnClick());
  EXPECT_EQ(LuaText("gClicked"), "GameField");
}

TEST_F(GameOperationsTest, WithoutAClickTextNothingRuns) {
  // thisItem is set in advance so the test can see that it stays unchanged when there is no click
  // text.
  StartGame("thisItem = 'before'");
  EXPECT_FALSE(mGame->RunOnClick());
  EXPECT_EQ(LuaText("thisItem"), "before");
  EXPECT_EQ(mGame->GetSaveCommonName(), TString("savecommon_se"));
}

TEST_F(GameOperationsTest, TheCommonSaveNameCarriesTheEdition) {
  StartGame("", ", runCE = true");
  EXPECT_EQ(mGame->GetSaveCommonName(), TString("savecommon_ce"));
}

TEST_F(GameOperationsTest, FindNestedWindowLooksForTheInnerNameBelowTheOuterOne) {
  // There are two windows named 'door'; checking the parent shows that the one found is the one
  // inside 'hall'.
  StartGame("", ", Window { name = 'hall', Window { name = 'door' } }, Window { name = 'door' }");
  TWindow* hall = TWindow::FindChild(mGame, "hall", -1);
  ASSERT_NE(hall, nullptr);
  TWindow* door = FindNestedWindow(mGame, "hall", "door");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->GetParent(), hall);
  // A missing inner name, a missing outer name and a null root each give nullptr.
  EXPECT_EQ(FindNestedWindow(mGame, "hall", "window"), nullptr);
  EXPECT_EQ(FindNestedWindow(mGame, "cellar", "door"), nullptr);
  EXPECT_EQ(FindNestedWindow(nullptr, "hall", "door"), nullptr);
}

}  // namespace
