// The demo game played end to end in the whole program on the headless
// backend with the fake clock: an input script (playthrough.txt) is
// replayed message by message, a frame pass every 20 ms of script time,
// and the read-back picture is compared with small expected pictures at its
// checkpoints. The same script gives the same pictures on every run: the
// hidden-object scene's list is drawn from the C runtime's generator, which
// the test seeds before every event it posts.
//
// Then a second process continues the saved game from the main menu and
// shows the room as it was left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>


#include "DemoPlay.h"
#include "tests/common/EngineFixture.h"
#include "tests/common/ExpectedImage.h"
#include "InputScript.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TText.h"
#include "game/session/TGame.h"
#include "game/base/TSettings.h"
#include "game/items/TGameInventory.h"
#include "game/items/TGameItem.h"
#include "game/items/TISpyWindow.h"
#include "game/minigames/TGameJoinPieces.h"
#include "game/minigames/TGameWheels.h"
#include "platform/posix/test_clock.h"
#include "platform/win32.h"
#include "platform/win32/headless/test_api.h"

using namespace VK50;
using namespace demo_play;

namespace {

// The checkpoints and how far each picture may stray.
const std::map<std::string, TTolerance> kTolerances = {
    // The menu over the night picture: only the text edges soften.
    {"menu", {6, 0}},
    // The desk with its HUD filled, after three finds, and the inventory at
    // 2/2: items and text at fixed places.
    {"hud_full", {6, 0}},
    {"hud_three", {6, 0}},
    {"stack", {6, 0}},
    // The room before quitting and again after the reload.
    {"room_end", {6, 0}},
    {"room_reload", {6, 0}},
    // The chest's lock solved over the opened chest, the picture's loose
    // pieces, and the joined picture.
    {"wheels_done", {6, 0}},
    {"pieces_open", {6, 0}},
    {"pieces_done", {6, 0}},
    // The demo's last screen over the opened chest.
    {"won", {6, 0}},
};

// What the test sees at the checkpoints besides the picture.
struct TPlayRecord : TPlayRun {
  int players = -1;
  std::string playersNote;
  int listCount = -1;
  int foundAtThree = -1;
  std::string stackText;
  bool chestOpen = false;
  // Opening the chest wins "locksmith", which the save keeps.
  bool locksmith = false;
  bool wheelsSolved = false;
  bool chestOpenAfterWheels = false;
  bool wonShown = false;
  bool piecesJoined = false;
  bool pictureShown = false;
};

// The game's state at a checkpoint.
void Probe(const std::string& name, TPlayRecord& record) {
  if (name == "players") {
    if (TSettings* settings = TSettings::Get()) record.players = settings->GetNumUsers();
    if (VK50::TText* note = VK50::CastToText(Find("playersnote"))) record.playersNote = note->GetText().Data();
    return;
  }
  if (name == "hud_full" || name == "hud_three") {
    TISpyWindow* scene = TISpyWindow::Cast(Find("ISpyDesk"));
    if (scene == nullptr) return;
    if (name == "hud_full") record.listCount = scene->GetListCount();
    if (name == "hud_three") record.foundAtThree = scene->GetFoundCount();
  } else if (name == "stack") {
    TGameItem* entry = TGameItem::Cast(Find("key_whole"));
    TGameInventory* inventory = TGameInventory::Get();
    if (entry != nullptr && inventory != nullptr && inventory->IndexOf(entry) >= 0)
      record.stackText = entry->GetCountText().Data();
  } else if (name == "wheels_done") {
    TGameWheels* wheels = TGameWheels::Cast(Find("ChestWheels"));
    record.wheelsSolved = wheels != nullptr && wheels->IsDone();
    TGameItem* open = TGameItem::Cast(Find("chest_open"));
    record.chestOpenAfterWheels = open != nullptr && !open->HasState(itHidden);
  } else if (name == "won") {
    record.wonShown = Find("demowonquestion") != nullptr;
  } else if (name == "pieces_done") {
    TGameJoinPieces* pieces = TGameJoinPieces::Cast(Find("JoinPicture"));
    record.piecesJoined = pieces != nullptr && pieces->IsDone();
    TGameItem* picture = TGameItem::Cast(Find("picture_whole"));
    record.pictureShown = picture != nullptr && !picture->HasState(itHidden);
  } else if (name == "room_end" || name == "room_reload") {
    TGameItem* open = TGameItem::Cast(Find("chest_open"));
    record.chestOpen = open != nullptr && !open->HasState(itHidden);
    record.locksmith = AchievementWon("locksmith");
  }
}

class DemoPlaythroughTest : public DemoPlayTest {
 protected:
  // Runs the whole program with the script, probing the game at each
  // checkpoint; answers its exit code.
  int Play(const std::string& scriptFile, TPlayRecord& record) {
    return DemoPlayTest::Play(scriptFile, record, [&record](const std::string& name) { Probe(name, record); });
  }
  void ExpectPicture(const TPlayRecord& record, const std::string& name) {
    DemoPlayTest::ExpectPicture(record, name, kTolerances.at(name));
  }
};

TEST_F(DemoPlaythroughTest, ANewPlayerPlaysTheRoomTheDeskAndTheChestAndQuits) {
  TPlayRecord record;
  EXPECT_EQ(Play("playthrough.txt", record), 0);
  ASSERT_FALSE(record.badScript) << record.scriptError;
  EXPECT_FALSE(record.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_EQ(record.players, 1);
  EXPECT_EQ(record.playersNote, "That name is taken. Choose another.");
  EXPECT_EQ(record.listCount, 8);
  EXPECT_EQ(record.foundAtThree, 3);
  EXPECT_EQ(record.stackText, "2/2");
  EXPECT_TRUE(record.wheelsSolved);
  EXPECT_TRUE(record.chestOpenAfterWheels);
  EXPECT_TRUE(record.wonShown) << "nothing said the demo is won";
  EXPECT_TRUE(record.piecesJoined);
  EXPECT_TRUE(record.pictureShown);
  EXPECT_TRUE(record.chestOpen);
  EXPECT_TRUE(record.locksmith);
  for (const char* name : {"menu", "hud_full", "hud_three", "stack", "wheels_done", "won", "pieces_open",
                           "pieces_done", "room_end"})
    ExpectPicture(record, name);
  ExpectCleanLog();

  // The second process continues from this one's user folder and compares
  // its room with the one shown before quitting.
  const std::string roomPath = Path("room_end.png");
  ASSERT_TRUE(WritePicture(roomPath, record.pictures["room_end"]));
  EXPECT_TRUE(RunSecondProcess("DemoPlaythroughTest.TheSecondProcessContinuesTheSavedGame",
                               {"HM_DEMO_ROOM_BEFORE=" + roomPath}))
      << "the continuation failed";
}

// Started by the test above as its second process; on its own it has no
// saved game to continue and does nothing.
TEST_F(DemoPlaythroughTest, TheSecondProcessContinuesTheSavedGame) {
  const char* roomBefore = std::getenv("HM_DEMO_ROOM_BEFORE");
  if (roomBefore == nullptr || !TakeSavedHome()) GTEST_SKIP() << "run by the play-through as its second process";
  TPlayRecord record;
  EXPECT_EQ(Play("continue.txt", record), 0);
  ASSERT_FALSE(record.badScript) << record.scriptError;
  EXPECT_FALSE(record.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_TRUE(record.chestOpen);
  EXPECT_TRUE(record.locksmith);
  ExpectPicture(record, "room_reload");
  // The room after the reload is the room before quitting.
  TPicture before;
  ASSERT_TRUE(ReadPicture(roomBefore, before));
  EXPECT_LE(CountDifferent(before, record.pictures["room_reload"], kTolerances.at("room_reload").channel),
            kTolerances.at("room_reload").pixels);
  ExpectCleanLog();
}

}  // namespace
