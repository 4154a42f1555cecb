// Continue opens the scene the game was left in, as it was left: the demo
// played in the whole program (headless, fake clock) is left from the
// writing desk once its eight things are found (continue_desk.txt) and from
// the night pond (continue_pond.txt); each time a second process of this
// program continues the saved game (continue_desk_next.txt,
// continue_pond_next.txt) and checks the scene it opens and its state. The
// finished desk is also checked when the player comes back to it in the
// same session.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DemoPlay.h"
#include "core/gui/TWindowManager.h"
#include "core/script/TScript.h"
#include "game/items/TGameInventory.h"
#include "game/items/TGameItem.h"
#include "game/items/TISpyWindow.h"

using namespace VK50;
using namespace demo_play;

namespace {

// The desk's eight things (assets/scripts/base/game.lua).
const char* const kDeskThings[] = {"it_cup",     "it_candle", "it_book",        "it_feather",
                                   "it_lantern", "it_apple",  "it_silver_bell", "it_shell"};

// The desk's state at a checkpoint.
struct TDeskLook {
  std::string activeScene;
  bool deskShown = false;
  int foundCount = -1;
  int listCount = -1;
  // Desk things drawn (visible) and those the player could click.
  int thingsShown = 0;
  int thingsAvailable = 0;
  bool keyHalfShown = false;
  bool keyInInventory = false;
};

std::string ActiveScene() {
  TWindowManager* manager = TWindowManager::Get();
  TScript* script = manager != nullptr ? manager->GetScript() : nullptr;
  return script != nullptr ? script->GetGlobalString("ActiveGameScene").Data() : "";
}

TDeskLook LookAtDesk() {
  TDeskLook look;
  look.activeScene = ActiveScene();
  TISpyWindow* desk = TISpyWindow::Cast(Find("ISpyDesk"));
  if (desk == nullptr) return look;
  look.deskShown = desk->IsShown();
  look.foundCount = desk->GetFoundCount();
  look.listCount = desk->GetListCount();
  for (const char* name : kDeskThings) {
    TGameItem* thing = TGameItem::Cast(TWindow::FindChild(desk, name, 1));
    if (thing == nullptr) continue;
    if (thing->IsShown()) ++look.thingsShown;
    if (thing->HasState(itAvailable)) ++look.thingsAvailable;
  }
  TGameItem* keyHalf = TGameItem::Cast(TWindow::FindChild(desk, "keyhalf", 1));
  look.keyHalfShown = keyHalf != nullptr && keyHalf->IsShown() && keyHalf->HasState(itAvailable);
  TGameInventory* inventory = TGameInventory::Get();
  TGameItem* entry = TGameItem::Cast(Find("key_whole"));
  look.keyInInventory = inventory != nullptr && entry != nullptr && inventory->IndexOf(entry) >= 0;
  return look;
}

// A finished desk as the player left it: nothing to find, nothing found
// drawn again, the key's other half waiting. Shown again, it has no list
// left (the finished list is not kept); at the end of the search the found
// list is still there.
void ExpectFinishedDesk(const TDeskLook& look, const char* where, bool shownAgain = true) {
  SCOPED_TRACE(where);
  EXPECT_TRUE(look.deskShown);
  EXPECT_EQ(look.activeScene, "ISpyDesk");
  EXPECT_EQ(look.foundCount, TISpyWindow::kMaxItems);
  if (shownAgain) {
    EXPECT_EQ(look.listCount, 0);
  }
  EXPECT_EQ(look.thingsShown, 0);
  EXPECT_EQ(look.thingsAvailable, 0);
  EXPECT_TRUE(look.keyHalfShown);
}

class DemoContinueTest : public DemoPlayTest {};

TEST_F(DemoContinueTest, AFinishedDeskComesBackAsLeftAndContinueOpensIt) {
  TPlayRun run;
  TDeskLook done, again, pressed;
  EXPECT_EQ(Play("continue_desk.txt", run,
                 [&](const std::string& name) {
                   if (name == "desk_done") done = LookAtDesk();
                   if (name == "desk_again") again = LookAtDesk();
                   if (name == "desk_pressed") pressed = LookAtDesk();
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  ExpectFinishedDesk(done, "all eight found", false);
  ExpectFinishedDesk(again, "back at the desk");
  ExpectFinishedDesk(pressed, "a press where a found thing was");
  ExpectCleanLog();

  EXPECT_TRUE(RunSecondProcess("DemoContinueTest.TheSecondProcessContinuesAtTheDesk", {"HM_DEMO_CONTINUE_DESK=1"}))
      << "the continuation at the desk failed";
}

// Started by the test above as its second process.
TEST_F(DemoContinueTest, TheSecondProcessContinuesAtTheDesk) {
  if (std::getenv("HM_DEMO_CONTINUE_DESK") == nullptr || !TakeSavedHome())
    GTEST_SKIP() << "run by the desk's continue test as its second process";
  TPlayRun run;
  TDeskLook continued, taken;
  EXPECT_EQ(Play("continue_desk_next.txt", run,
                 [&](const std::string& name) {
                   if (name == "desk_continued") continued = LookAtDesk();
                   if (name == "keyhalf_taken") taken = LookAtDesk();
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  ExpectFinishedDesk(continued, "after Continue");
  EXPECT_FALSE(continued.keyInInventory);
  EXPECT_TRUE(taken.keyInInventory) << "the uncovered key half could not be taken";
  ExpectCleanLog();
}

TEST_F(DemoContinueTest, ContinueOpensThePondWhereTheGameWasLeft) {
  TPlayRun run;
  std::string left;
  EXPECT_EQ(Play("continue_pond.txt", run,
                 [&](const std::string& name) {
                   if (name == "pond_left") left = ActiveScene();
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_EQ(left, "NightPond");
  ExpectCleanLog();

  EXPECT_TRUE(RunSecondProcess("DemoContinueTest.TheSecondProcessContinuesAtThePond", {"HM_DEMO_CONTINUE_POND=1"}))
      << "the continuation at the pond failed";
}

// Started by the test above as its second process.
TEST_F(DemoContinueTest, TheSecondProcessContinuesAtThePond) {
  if (std::getenv("HM_DEMO_CONTINUE_POND") == nullptr || !TakeSavedHome())
    GTEST_SKIP() << "run by the pond's continue test as its second process";
  TPlayRun run;
  std::string scene;
  bool pondShown = false, roomShown = true;
  EXPECT_EQ(Play("continue_pond_next.txt", run,
                 [&](const std::string& name) {
                   if (name != "pond_continued") return;
                   scene = ActiveScene();
                   TWindow* pond = Find("NightPond");
                   TWindow* room = Find("MainGameScene");
                   pondShown = pond != nullptr && pond->IsShown();
                   roomShown = room != nullptr && room->IsShown();
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_EQ(scene, "NightPond");
  EXPECT_TRUE(pondShown);
  EXPECT_FALSE(roomShown);
  ExpectCleanLog();
}

}  // namespace
