// A hidden-object scene inside the started game: the start-up's scene
// functions, and a found item's picture reaching its contour slot through
// the game's delayed commands, its path quoted as a Lua string.
#include <gmock/gmock.h>

#include "GameHostFixture.h"
#include "game/items/GameAniFunctions.h"
#include "game/items/TGameItem.h"
#include "game/items/TISpyWindow.h"

using namespace VK50;
using ::testing::Contains;

namespace {

class ISpyGameTest : public GameHostTest {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      platform_test::AdvanceFakeClock(20);
      Host().GetMainLoop()->Idle();
    }
  }
};

TEST_F(ISpyGameTest, AFoundItemsPictureReachesItsSlotQuotedAfterTheContourFades) {
  StartGame();
  // Delayed commands go to the main scene's list; here the frame task's.
  GetGameFrameHooks().mainSceneAniList = [] { return GetGlobalAniList(); };
  // After the game's own bindings, which it replaces.
  RunLua("function UpdateISpyHudImages() end\n"
         "function SetItemImageFullPath(slot, path) Record(slot .. '=' .. path) end");
  EXPECT_TRUE(LuaBool("MaxISpyItemsCount == 12 and type(SkipISpy) == 'function'"));
  TWindowManager::Get()->RunLuaWithWindow(
      mGame,
      "MakeDialog { ISpyWindow { name = 'ISpyQuote', w = 600, h = 400, enabled = true, isContours = true,"
      " childrenItems = [==[ GameItem { name = 'cup', state = 1, x = 10, y = 10, w = 20, h = 20,"
      " image = [[scene/it's \"odd\"\\.png]] },"
      " GameItem { name = 'ITEM0', x = 0, y = 360, w = 48, h = 20 } ]==] } }");
  auto* scene = TISpyWindow::Cast(TWindow::FindChild(mGame, "ISpyQuote", -1));
  ASSERT_NE(scene, nullptr);
  scene->CreateSceneItems();
  scene->SetShown(true);
  TGameItem* cup = TGameItem::Cast(TWindow::FindChild(scene, "cup", 1));
  ASSERT_NE(cup, nullptr);
  ASSERT_TRUE(cup->Locate());
  TakeJournal();
  for (int i = 0; i < 300 && mJournal.empty(); ++i) Frames(1);
  EXPECT_THAT(TakeJournal(), Contains("ITEM0=scene/it's \"odd\"\\.png"));
  EXPECT_EQ(scene->GetFoundCount(), TISpyWindow::kMaxItems);
}

}  // namespace
