// A damaged save met by Continue, in the whole program: a new player takes
// the key's first half and leaves for the menu (damaged_first.txt); the test
// then makes the saved common blob's count differ from its bytes. A second
// process presses Continue (damaged_second.txt): the load fails, the game
// goes back to the menu, which says why, and the damaged save is left as it
// was instead of being overwritten by a fresh game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DemoPlay.h"
#include "core/foundation/TPrefsDB.h"
#include "core/gui/TWindowManager.h"
#include "game/session/GameProgress.h"
#include "game/base/TSettings.h"

using namespace demo_play;

namespace {

// The profile's own values (the preferences database's current user).
constexpr int kCurrentUser = -2;

struct TCommonBlob {
  std::string name;  // "<common blob>_data_size"
  int count = 0;     // the count it holds
  int stored = -1;   // the bytes stored beside it
};

TCommonBlob ReadCommonBlob() {
  TCommonBlob blob;
  TSettings* settings = TSettings::Get();
  VK50::TPrefsDB* prefs = settings != nullptr ? settings->GetPrefsDB() : nullptr;
  if (prefs == nullptr) return blob;
  for (bool collectorsEdition : {true, false}) {
    const VK50::TString base = MakeSaveCommonName(collectorsEdition);
    const int count = prefs->GetInt(base + "_data_size", 0, kCurrentUser);
    if (count < 1) continue;
    blob.name = (base + "_data_size").Data();
    blob.count = count;
    blob.stored = prefs->GetBlob(base + "_data", nullptr, 0, kCurrentUser);
  }
  return blob;
}

bool GameWindowOpen() {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  return manager != nullptr && VK50::TWindow::FindChild(manager->GetScreen(), "GameField", -1) != nullptr;
}

class DemoDamagedSaveTest : public DemoPlayTest {};

TEST_F(DemoDamagedSaveTest, ContinueLeavesADamagedSaveAsItIsAndShowsTheMenu) {
  TPlayRun run;
  TCommonBlob damaged;
  EXPECT_EQ(Play("damaged_first.txt", run,
                 [&](const std::string& name) {
                   if (name != "damage") return;
                   TCommonBlob blob = ReadCommonBlob();
                   if (blob.name.empty()) return;
                   TSettings::Get()->GetPrefsDB()->SetInt(VK50::TString(blob.name.c_str()), blob.count + 7,
                                                          kCurrentUser, true);
                   damaged = ReadCommonBlob();
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  ASSERT_FALSE(damaged.name.empty()) << "no saved common blob after Menu";
  ASSERT_NE(damaged.count, damaged.stored);
  EXPECT_TRUE(RunSecondProcess("DemoDamagedSaveTest.TheSecondProcessContinuesTheDamagedSave",
                               {"HM_DEMO_DAMAGED_COUNT=" + std::to_string(damaged.count)}))
      << "the continuation failed";
}

// Started by the test above as its second process; on its own it has no
// saved game to continue and does nothing.
TEST_F(DemoDamagedSaveTest, TheSecondProcessContinuesTheDamagedSave) {
  const char* count = std::getenv("HM_DEMO_DAMAGED_COUNT");
  if (count == nullptr || !TakeSavedHome()) GTEST_SKIP() << "run by the damaged save's play test as its second process";
  TPlayRun run;
  TCommonBlob after;
  bool gameOpen = true;
  std::string menuLine;
  EXPECT_EQ(Play("damaged_second.txt", run,
                 [&](const std::string& name) {
                   if (name != "after") return;
                   after = ReadCommonBlob();
                   gameOpen = GameWindowOpen();
                   menuLine = WindowText("menunote");
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_FALSE(gameOpen) << "the game went on over a save it could not read";
  EXPECT_EQ(menuLine, "This saved game is damaged and cannot be continued. It was left as it is.");
  EXPECT_EQ(after.count, std::atoi(count)) << "the damaged save was written over";
  EXPECT_NE(after.count, after.stored);
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_NE(log.find("damaged"), std::string::npos) << log;
  EXPECT_EQ(log.find("attempt to"), std::string::npos) << log;
}

}  // namespace
