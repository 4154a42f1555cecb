// The key's halves and the end of the demo in the whole program on the
// headless backend (played_on.txt): the desk's half is taken first; after
// Menu and Continue the inventory's 1/2 shows that half's picture. With the
// shelf's half the whole key opens the chest's lock, the demo's last screen
// says it is won, and Play on goes back to the room with the chest open and
// the lock gone.
#include <gtest/gtest.h>

#include <string>

#include "DemoPlay.h"
#include "game/items/TGameInventory.h"
#include "game/items/TGameItem.h"

using namespace VK50;
using namespace demo_play;

namespace {

bool Shown(const char* name) {
  TWindow* window = Find(name);
  TGameItem* item = TGameItem::Cast(window);
  return window != nullptr && window->IsShown() && (item == nullptr || !item->HasState(itHidden));
}

class DemoKeyAndPlayOnTest : public DemoPlayTest {};

TEST_F(DemoKeyAndPlayOnTest, TheReloadedHalfKeepsItsPictureAndPlayOnGoesBackToTheOpenChest) {
  TPlayRun run;
  std::string reloadedImage, reloadedCount;
  bool won = false, lockAfter = true, chestOpenAfter = false, roomAfter = false;
  EXPECT_EQ(Play("played_on.txt", run,
                 [&](const std::string& name) {
                   if (name == "reloaded") {
                     TGameItem* entry = TGameItem::Cast(Find("key_whole"));
                     TGameInventory* inventory = TGameInventory::Get();
                     if (entry != nullptr && inventory != nullptr && inventory->IndexOf(entry) >= 0) {
                       reloadedImage = entry->GetImageName().Data();
                       reloadedCount = entry->GetCountText().Data();
                     }
                   }
                   if (name == "won") won = Find("demowonquestion") != nullptr;
                   if (name == "played_on") {
                     lockAfter = Shown("ChestWheels");
                     chestOpenAfter = Shown("chest_open");
                     roomAfter = Shown("MainGameScene") && Find("demowonquestion") == nullptr;
                   }
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_EQ(reloadedCount, "1/2");
  EXPECT_EQ(reloadedImage, "images/items/keyhalf") << "the reloaded stack shows the other half";
  EXPECT_TRUE(won) << "nothing said the demo is won";
  EXPECT_TRUE(roomAfter);
  EXPECT_FALSE(lockAfter) << "Play on left the solved lock on the screen";
  EXPECT_TRUE(chestOpenAfter);
  ExpectCleanLog();
}

}  // namespace
