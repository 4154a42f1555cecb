// Play on a player with a saved game, in the whole program (newgame.txt):
// the question that the saved game will be lost comes first; No leaves the
// title and the save as they were (Continue brings the saved game back),
// Yes starts a new game.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "DemoPlay.h"
#include "core/gui/TWindowManager.h"
#include "game/base/TSettings.h"
#include "game/items/TGameInventory.h"
#include "game/items/TGameItem.h"

using namespace VK50;
using namespace demo_play;

namespace {

// What the player sees at a checkpoint.
struct TLook {
  bool asked = false;       // the new-game question stands
  bool gameOpen = false;    // the game window is open
  bool halfKeyHeld = false; // the key's bow half is in the inventory
  bool saved = false;       // the player has a saved game
  bool continueShown = false;
};

TLook LookNow() {
  TLook look;
  look.asked = Find("newgamequestion") != nullptr;
  look.gameOpen = Find("GameField") != nullptr;
  TGameInventory* inventory = TGameInventory::Get();
  TGameItem* entry = TGameItem::Cast(Find("key_whole"));
  look.halfKeyHeld = look.gameOpen && inventory != nullptr && entry != nullptr && inventory->IndexOf(entry) >= 0;
  TSettings* settings = TSettings::Get();
  look.saved = settings != nullptr && settings->IsGameProgressSaved(true);
  TWindow* continueButton = Find("menucontinue");
  look.continueShown = continueButton != nullptr && continueButton->IsShown();
  return look;
}

class DemoNewGameTest : public DemoPlayTest {};

TEST_F(DemoNewGameTest, PlayOnASavedGameAsksFirstAndNoKeepsTheSave) {
  TPlayRun run;
  std::map<std::string, TLook> looks;
  EXPECT_EQ(Play("newgame.txt", run, [&](const std::string& name) { looks[name] = LookNow(); }), 0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");

  ASSERT_TRUE(looks["half"].halfKeyHeld) << "the script did not take the key's half";
  for (const char* name : {"asked", "asked_again"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(looks[name].asked) << "Play started over without asking";
    EXPECT_FALSE(looks[name].gameOpen);
    EXPECT_TRUE(looks[name].saved);
  }
  const TLook& declined = looks["declined"];
  EXPECT_FALSE(declined.asked);
  EXPECT_FALSE(declined.gameOpen);
  EXPECT_TRUE(declined.saved);
  EXPECT_TRUE(declined.continueShown);
  EXPECT_TRUE(looks["continued"].halfKeyHeld) << "No did not keep the saved game";
  const TLook& restarted = looks["restarted"];
  EXPECT_FALSE(restarted.asked);
  EXPECT_TRUE(restarted.gameOpen);
  EXPECT_FALSE(restarted.halfKeyHeld) << "Yes did not start a new game";
  ExpectCleanLog();
}

}  // namespace
