// The room's puzzles and the key's task in the whole program on the headless
// backend (fake clock), each driven by an input script of this folder:
// - the picture puzzle, solved by its skip button, stays solved when the
//   game is continued in a second process (picture_saved.txt,
//   picture_saved_next.txt);
// - in key_and_lock.txt: the chest's "locked" line goes after a few
//   seconds; the task "find both halves of the key" stays open while only
//   the desk's half is taken, and ends with the shelf's; the chest's lock
//   can be left unsolved by Escape and by its close button, and its loose
//   wheel dropped on a taken peg goes back to the tray;
// - in escape_closeups.txt: Escape leaves the shelf's close-up, the picture
//   puzzle, the writing desk and the night pond as their close buttons do,
//   and keeps doing what it did in the room (nothing) and on the title
//   (the program ends).
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "DemoPlay.h"
#include "core/gui/TText.h"
#include "core/gui/TWindowManager.h"
#include "core/script/TScript.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameTaskManager.h"
#include "game/minigames/TGameJoinPieces.h"
#include "game/minigames/TGameWheels.h"

using namespace VK50;
using namespace demo_play;

namespace {

bool ItemShown(const char* name) {
  TGameItem* item = TGameItem::Cast(Find(name));
  return item != nullptr && item->IsShown() && !item->HasState(itHidden);
}

void RunLua(const char* text) {
  TWindowManager* manager = TWindowManager::Get();
  lua_State* state = manager != nullptr && manager->GetScript() != nullptr ? manager->GetScript()->GetState() : nullptr;
  if (state == nullptr) return;
  const int top = lua_gettop(state);
  luaL_dostring(state, text);
  lua_settop(state, top);
}

// The picture puzzle as the player sees it.
struct TPictureLook {
  bool open = false;
  bool done = false;
  int piecesHome = 0;
  bool skipShown = true;
  bool wholeOnWall = false;
};

TPictureLook LookAtPicture() {
  TPictureLook look;
  TWindow* area = Find("JoinPictureArea");
  look.open = area != nullptr && area->IsShown();
  TGameJoinPieces* puzzle = TGameJoinPieces::Cast(Find("JoinPicture"));
  look.done = puzzle != nullptr && puzzle->IsDone();
  for (const char* name : {"piece1", "piece2", "piece3", "piece4"}) {
    TGameItem* piece = TGameItem::Cast(Find(name));
    if (piece != nullptr && piece->IsShown() && piece->GetRect().left == piece->GetInitialX() &&
        piece->GetRect().top == piece->GetInitialY()) {
      ++look.piecesHome;
    }
  }
  look.skipShown = ItemShown("join_skip");
  look.wholeOnWall = ItemShown("picture_whole");
  return look;
}

void ExpectSolvedPicture(const TPictureLook& look, const char* where) {
  SCOPED_TRACE(where);
  EXPECT_TRUE(look.open);
  EXPECT_TRUE(look.done);
  EXPECT_EQ(look.piecesHome, 4);
  EXPECT_FALSE(look.skipShown);
  EXPECT_TRUE(look.wholeOnWall);
}

// The look, with the puzzle opened as the wall's click would when the click
// did not open it (the joined picture on the wall takes no click).
TPictureLook LookAtOpenedPicture() {
  if (TWindow* area = Find("JoinPictureArea"); area != nullptr && !area->IsShown()) RunLua("Room_OpenPicture()");
  return LookAtPicture();
}

class DemoPuzzlesTest : public DemoPlayTest {};

TEST_F(DemoPuzzlesTest, ASolvedPictureStaysSolvedAfterContinue) {
  TPlayRun run;
  TPictureLook solved, reopened;
  EXPECT_EQ(Play("picture_saved.txt", run,
                 [&](const std::string& name) {
                   if (name == "solved") solved = LookAtPicture();
                   if (name == "reopened") reopened = LookAtOpenedPicture();
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  ExpectSolvedPicture(solved, "just solved");
  ExpectSolvedPicture(reopened, "opened again in the same session");
  ExpectCleanLog();
  EXPECT_TRUE(RunSecondProcess("DemoPuzzlesTest.TheSecondProcessContinuesWithTheSolvedPicture",
                               {"HM_DEMO_PICTURE_SAVED=1"}))
      << "the continuation failed";
}

// Started by the test above as its second process.
TEST_F(DemoPuzzlesTest, TheSecondProcessContinuesWithTheSolvedPicture) {
  if (std::getenv("HM_DEMO_PICTURE_SAVED") == nullptr || !TakeSavedHome())
    GTEST_SKIP() << "run by the picture's continue test as its second process";
  TPlayRun run;
  TPictureLook continued, clicked;
  EXPECT_EQ(Play("picture_saved_next.txt", run,
                 [&](const std::string& name) {
                   if (name == "continued") continued = LookAtPicture();
                   if (name == "clicked") clicked = LookAtOpenedPicture();
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_TRUE(continued.wholeOnWall);
  ExpectSolvedPicture(clicked, "after Continue");
  ExpectCleanLog();
}

std::string TipLine() {
  TText* text = CastToText(Find("tipline"));
  return text != nullptr ? std::string(text->GetText().Data()) : std::string("no tip line");
}

// The key's task: -1 when there is none, else whether it is completed; and
// whether its window is on the task list.
struct TTaskLook {
  int completed = -1;
  bool listed = false;
};

TTaskLook LookAtKeyTask() {
  TTaskLook look;
  if (const TGameTask* task = TGameTaskManager::Get().Find("task_key")) look.completed = task->IsCompleted() ? 1 : 0;
  look.listed = Find("taskwindow_task_key") != nullptr;
  return look;
}

struct TLockLook {
  bool shown = false;
  bool closeShown = false;
  bool wheelInTray = false;
  bool middlePegFree = false;
};

TLockLook LookAtLock() {
  TLockLook look;
  TGameWheels* lock = TGameWheels::Cast(Find("ChestWheels"));
  if (lock == nullptr) return look;
  look.shown = lock->IsShown();
  look.closeShown = ItemShown("chest_lock_close");
  // The loose wheel's tray place (assets/scripts/base/puzzles.lua).
  TGameItem* wheel = TGameItem::Cast(Find("it_wheel2"));
  look.wheelInTray = wheel != nullptr && wheel->GetRect().left == 552 && wheel->GetRect().top == 422;
  look.middlePegFree = lock->GetSlot(1) == nullptr;
  return look;
}

TEST_F(DemoPuzzlesTest, TheKeysTaskAndTheChestsLock) {
  TPlayRun run;
  std::string locked, lockedLater;
  TTaskLook deskHalf, bothHalves;
  TLockLook open, refused, escaped, again, closed;
  EXPECT_EQ(Play("key_and_lock.txt", run,
                 [&](const std::string& name) {
                   if (name == "locked") locked = TipLine();
                   if (name == "locked_later") lockedLater = TipLine();
                   if (name == "desk_half") deskHalf = LookAtKeyTask();
                   if (name == "both_halves") bothHalves = LookAtKeyTask();
                   if (name == "lock_open") open = LookAtLock();
                   if (name == "wheel_refused") refused = LookAtLock();
                   if (name == "lock_escaped") escaped = LookAtLock();
                   if (name == "lock_again") again = LookAtLock();
                   if (name == "lock_closed") closed = LookAtLock();
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");

  EXPECT_EQ(locked, "The chest is locked. A key would open it.");
  EXPECT_EQ(lockedLater, "") << "the line stays";

  EXPECT_EQ(deskHalf.completed, 0) << "the desk's half alone ended the task";
  EXPECT_TRUE(deskHalf.listed);
  EXPECT_EQ(bothHalves.completed, 1);
  EXPECT_FALSE(bothHalves.listed);

  EXPECT_TRUE(open.shown);
  EXPECT_TRUE(open.closeShown) << "no way out of the unsolved lock";
  EXPECT_TRUE(open.wheelInTray);
  EXPECT_TRUE(refused.shown);
  EXPECT_TRUE(refused.wheelInTray) << "the wheel stays on the taken peg";
  EXPECT_TRUE(refused.middlePegFree);
  EXPECT_FALSE(escaped.shown) << "Escape does not leave the lock";
  EXPECT_TRUE(again.shown);
  EXPECT_FALSE(closed.shown) << "the close button does not leave the lock";
  ExpectCleanLog();
}

bool Shown(const char* name) {
  TWindow* window = Find(name);
  return window != nullptr && window->IsShown();
}

TEST_F(DemoPuzzlesTest, EscapeLeavesEachCloseUp) {
  // What each close-up is, and the scenes shown at each checkpoint.
  const char* const kWindows[] = {"MainGameScene", "CloseUpShelf", "JoinPictureArea", "ISpyDesk", "NightPond"};
  std::map<std::string, std::set<std::string>> shown;
  bool after = false;
  TPlayRun run;
  EXPECT_EQ(Play("escape_closeups.txt", run,
                 [&](const std::string& name) {
                   if (name == "after") after = true;
                   for (const char* window : kWindows) {
                     if (Shown(window)) shown[name].insert(window);
                   }
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  using Set = std::set<std::string>;
  const Set room = {"MainGameScene"};
  EXPECT_EQ(shown["shelf_open"], (Set{"MainGameScene", "CloseUpShelf"}));
  EXPECT_EQ(shown["shelf_left"], room) << "Escape does not leave the shelf's close-up";
  EXPECT_EQ(shown["room_escape"], room) << "Escape in the room changed it";
  EXPECT_EQ(shown["picture_open"], (Set{"MainGameScene", "JoinPictureArea"}));
  EXPECT_EQ(shown["picture_left"], room) << "Escape does not leave the picture puzzle";
  EXPECT_EQ(shown["desk_open"], Set{"ISpyDesk"});
  EXPECT_EQ(shown["desk_left"], room) << "Escape does not leave the writing desk";
  EXPECT_EQ(shown["pond_open"], Set{"NightPond"});
  EXPECT_EQ(shown["pond_left"], room) << "Escape does not leave the night pond";
  EXPECT_EQ(shown["title"], Set{});
  EXPECT_FALSE(after) << "Escape on the title no longer ends the program";
  ExpectCleanLog();
}

}  // namespace
