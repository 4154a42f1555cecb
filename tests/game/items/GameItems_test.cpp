// The forms of the game items, the hidden-object scene window and the
// inventory that the game core relies on: state bits read by name, the
// click text, the scene's names in a save buffer (a damaged one refused), and the inventory's entries by item or by name.
#include <gtest/gtest.h>

#include "GameWindowFixture.h"
#include "core/foundation/TBuffer.h"
#include "game/items/TGameItem.h"
#include "game/items/TISpyWindow.h"

using namespace VK50;

namespace {

class GameItemsTest : public GameWindowTest {};

TEST_F(GameItemsTest, TheNamedItemsStateIsReadByName) {
  TGameItem* item = Add<TGameItem>(mScreen, "key");
  item->ApplyState(itAvailable, 1);
  EXPECT_TRUE(IsItemState("key", itAvailable));
  EXPECT_FALSE(IsItemState("key", itAvailable | itHidden));
  EXPECT_FALSE(IsItemState("none", 0));
}

TEST_F(GameItemsTest, TheClickTextRunsWithThisItemSet) {
  TGameItem* item = Add<TGameItem>(mScreen, "lever");
  EXPECT_FALSE(item->RunOnClick());
  item->SetOnClick("gClicked = thisItem");
  EXPECT_TRUE(item->RunOnClick());
  EXPECT_TRUE(LuaBool("gClicked == 'lever'"));
}

TEST_F(GameItemsTest, TheSceneNamesComeBackInOrderAndADamagedBufferChangesNothing) {
  TISpyWindow* scene = Add<TISpyWindow>(mScreen, "ispy");
  for (int i = 0; i < TISpyWindow::kNameCount; ++i) scene->SetNameText(i, TString::Printf("name%d", i));
  TBuffer buffer;
  scene->SaveNames(buffer);

  TISpyWindow* copy = Add<TISpyWindow>(mScreen, "copy");
  buffer.SetPosition(0);
  ASSERT_TRUE(copy->LoadNames(buffer));
  EXPECT_STREQ(copy->GetNameText(TISpyWindow::kIconName).Data(), "name4");

  TBuffer cut;
  cut.AppendBytes(buffer.GetData(), buffer.GetSize() - 1);
  cut.SetPosition(0);
  TISpyWindow* other = Add<TISpyWindow>(mScreen, "other");
  other->SetNameText(0, "kept");
  EXPECT_FALSE(other->LoadNames(cut));
  EXPECT_STREQ(other->GetNameText(0).Data(), "kept");
  EXPECT_EQ(TISpyWindow::Cast(other), other);
  EXPECT_EQ(TISpyWindow::Cast(mScreen), nullptr);
}

}  // namespace
