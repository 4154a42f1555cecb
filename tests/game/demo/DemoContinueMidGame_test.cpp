// Continue in the middle of the demo, in the whole program: a new player
// takes the key's first half and leaves for the menu (continue_mid_first.txt);
// a second process continues that saved game (continue_mid_second.txt),
// finds the inventory at 1/2, takes the second half (2/2) and opens the
// chest with the whole key.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <string>

#include "DemoPlay.h"
#include "core/gui/TWindowManager.h"
#include "core/script/TScript.h"
#include "game/items/TGameInventory.h"
#include "game/items/TGameItem.h"
#include "game/minigames/TGameWheels.h"

using namespace demo_play;

namespace {

// The stack entry of the key's halves as the inventory and the scripts see it.
struct TKeyStack {
  std::string slotText;  // the count text of the inventory's entry
  int luaCount = -1;     // "GetItemCount" of the entry's name
};

TKeyStack ReadKeyStack() {
  TKeyStack stack;
  if (TGameInventory* inventory = TGameInventory::Get()) {
    for (int i = 0; i < inventory->GetCount(); ++i) {
      TGameItem* item = inventory->GetSlot(i).item;
      if (item != nullptr && item->GetName() == VK50::TString("key_whole")) stack.slotText = item->GetCountText().Data();
    }
  }
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  lua_State* state = manager != nullptr && manager->GetScript() != nullptr ? manager->GetScript()->GetState() : nullptr;
  if (state == nullptr) return stack;
  const int top = lua_gettop(state);
  if (luaL_dostring(state, "return GetItemCount('key_whole')") == 0) stack.luaCount = static_cast<int>(lua_tonumber(state, -1));
  lua_settop(state, top);
  return stack;
}

bool Shown(const char* name) {
  TGameItem* item = TGameItem::Cast(Find(name));
  return item != nullptr && !item->HasState(itHidden);
}

class DemoContinueMidGameTest : public DemoPlayTest {};

TEST_F(DemoContinueMidGameTest, HalfAKeySurvivesContinueAndTheWholeKeyOpensTheChest) {
  TPlayRun run;
  TKeyStack half;
  EXPECT_EQ(Play("continue_mid_first.txt", run,
                 [&](const std::string& name) {
                   if (name == "half") half = ReadKeyStack();
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_EQ(half.slotText, "1/2");
  EXPECT_EQ(half.luaCount, 1);
  ExpectCleanLog();
  EXPECT_TRUE(RunSecondProcess("DemoContinueMidGameTest.TheSecondProcessContinuesWithHalfAKey",
                               {"HM_DEMO_CONTINUE_MID=1"}))
      << "the continuation failed";
}

// Started by the test above as its second process; on its own it has no
// saved game to continue and does nothing.
TEST_F(DemoContinueMidGameTest, TheSecondProcessContinuesWithHalfAKey) {
  if (std::getenv("HM_DEMO_CONTINUE_MID") == nullptr || !TakeSavedHome())
    GTEST_SKIP() << "run by the mid-game Continue's play test as its second process";
  TPlayRun run;
  TKeyStack loaded, whole;
  bool keyed = false, wheelsDone = false, chestOpen = false, won = false, playedOn = false;
  EXPECT_EQ(Play("continue_mid_second.txt", run,
                 [&](const std::string& name) {
                   if (name == "loaded") loaded = ReadKeyStack();
                   if (name == "stack") whole = ReadKeyStack();
                   if (name == "keyed") keyed = Shown("chest_keyed");
                   if (name == "wheels_done") {
                     TGameWheels* wheels = TGameWheels::Cast(Find("ChestWheels"));
                     wheelsDone = wheels != nullptr && wheels->IsDone();
                     chestOpen = Shown("chest_open");
                   }
                   // The chest was the demo's last task: its last screen, which
                   // Enter closes.
                   if (name == "won") won = Find("demowonquestion") != nullptr;
                   if (name == "played_on") playedOn = Find("demowonquestion") == nullptr && Find("GameField") != nullptr;
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_EQ(loaded.slotText, "1/2");
  EXPECT_EQ(loaded.luaCount, 1);
  EXPECT_EQ(whole.slotText, "2/2");
  EXPECT_EQ(whole.luaCount, 2);
  EXPECT_TRUE(keyed) << "the chest refused the whole key";
  EXPECT_TRUE(wheelsDone);
  EXPECT_TRUE(chestOpen);
  EXPECT_TRUE(won) << "nothing said the demo is won";
  EXPECT_TRUE(playedOn);
  ExpectCleanLog();
}

}  // namespace
