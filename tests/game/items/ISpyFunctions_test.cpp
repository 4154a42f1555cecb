// The hidden-object scene's Lua functions as one table: each on a scene, on
// a window of another class and on a missing name; the icon's fallbacks; the
// constant; the skip.
#include <gtest/gtest.h>

#include "ISpyTestSupport.h"
#include "game/items/ItemNameFunctions.h"

using namespace VK50;

namespace {

class ISpyFunctionsTest : public ISpyTest {};

TEST_F(ISpyFunctionsTest, EachFunctionOnASceneOnAnotherWindowAndOnAMissingName) {
  MakeScene(Item("it_key", itAvailable, 0, "hudimage = 'hud/key.png'") + Plain(2) + Slots(false));
  Show();
  Add<TWindow>(mGame, "plain");
  struct Row {
    const char* call;       // with %s for the scene's name
    const char* onScene;    // the call's result as text, "none" without one
    const char* elsewhere;  // on "plain" and on "missing"
  };
  const Row rows[] = {
      {"SetISpyTrigger(%s, 'door')", "none", "none"},
      {"GetISpyTrigger(%s)", "door", ""},
      {"SetISpyWorldItem(%s, 'world', 'words')", "none", "none"},
      {"GetISpyWorldItem(%s)", "world", ""},
      {"GetISpyItemText(%s)", "words", ""},
      {"GetISpyIcon(%s)", "image", ""},
      {"SetISpyIcon(%s, 'icon.png')", "none", "none"},
      {"GetISpyIcon(%s)", "icon.png", ""},
      {"GetISpyLocalItem(%s)", "", ""},
      {"GetFoundISpyItemsCount(%s)", "0", "0"},
      {"SetISpyList(%s)", "none", "none"},
      {"SkipISpy(%s)", "none", "none"},
      {"GetFoundISpyItemsCount(%s)", "12", "0"},
  };
  for (const Row& row : rows) {
    for (const char* name : {"'ISpyTest'", "'plain'", "'missing'", "nil"}) {
      const std::string call = TString::Printf(row.call, name).Data();
      const std::string expected = std::string(name) == "'ISpyTest'" ? row.onScene : row.elsewhere;
      EXPECT_EQ(LuaTextOf(Lua(), "(function(...) return select('#', ...) == 0 and 'none' or tostring((...)) end)(" +
                                       call + ")"),
                expected)
          << call;
    }
  }
  EXPECT_TRUE(LuaBool("MaxISpyItemsCount == 12"));
  // The texts are kept for the scripts only and saved with the scene.
  EXPECT_STREQ(mScene->GetNameText(TISpyWindow::kIconName).Data(), "icon.png");
}

TEST_F(ISpyFunctionsTest, TheGameAsksTheSceneOnTheScreenWhetherAnItemIsOnItsList) {
  MakeScene(Plain(3) + Slots(false));
  Show();
  Add<TWindow>(mGame, "plain");
  ASSERT_NE(mScene->GetListItem(0), nullptr);
  const TString first = mScene->GetListItem(0)->GetName();
  EXPECT_TRUE(ItemApi::Ispy_IsItemInList(kSceneName, first));
  EXPECT_FALSE(ItemApi::Ispy_IsItemInList(kSceneName, "nothing"));
  EXPECT_FALSE(ItemApi::Ispy_IsItemInList("plain", first));
  EXPECT_FALSE(ItemApi::Ispy_IsItemInList("missing", first));
}

TEST_F(ISpyFunctionsTest, TheIconFallsBackToTheLocalItemsHudImage) {
  MakeScene(Item("it_key", itAvailable, 0, "hudimage = 'hud/key.png'") + Item("it_cup", itAvailable, 1) +
            Slots(false));
  mScene->SetNameText(TISpyWindow::kLocalItemName, "it_key");
  Show();
  EXPECT_EQ(LuaTextOf(Lua(), "GetISpyIcon('ISpyTest')"), "hud/key.png");
  EXPECT_EQ(LuaTextOf(Lua(), "GetISpyLocalItem('ISpyTest')"), "it_key");
  // Without a HUD image: the item's own image.
  mScene->SetNameText(TISpyWindow::kLocalItemName, "it_cup");
  EXPECT_EQ(LuaTextOf(Lua(), "GetISpyIcon('ISpyTest')"), "scene/items/it_cup.png");
}

}  // namespace
