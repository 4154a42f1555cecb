// A damaged save met by Continue, in the whole program: a new player takes
// the key's first half and leaves for the menu (damaged_first.txt); the test
// then makes the saved common blob's count differ from its bytes, loses the
// count, or empties both halves beside the saved scenes. A second process
// presses Continue (damaged_second.txt): the menu offers it, the load fails,
// the game goes back to the menu, which says why, and the damaged save is
// left as it was instead of being overwritten by a fresh game.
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
  std::string name;  // the common blob's name
  int count = 0;     // the count it holds
  int stored = -1;   // the bytes stored beside it
};

VK50::TPrefsDB* Prefs() {
  TSettings* settings = TSettings::Get();
  return settings != nullptr ? settings->GetPrefsDB() : nullptr;
}

// The common blob of that name as stored.
TCommonBlob ReadCommonBlob(const std::string& name) {
  TCommonBlob blob;
  VK50::TPrefsDB* prefs = Prefs();
  if (prefs == nullptr || name.empty()) return blob;
  const VK50::TString base(name.c_str());
  blob.name = name;
  blob.count = prefs->GetInt(base + "_data_size", 0, kCurrentUser);
  blob.stored = prefs->GetBlob(base + "_data", nullptr, 0, kCurrentUser);
  return blob;
}

// The saved common blob: the edition whose bytes are stored.
TCommonBlob FindCommonBlob() {
  for (bool collectorsEdition : {true, false}) {
    const TCommonBlob blob = ReadCommonBlob(MakeSaveCommonName(collectorsEdition).Data());
    if (blob.stored >= 1) return blob;
  }
  return {};
}

bool GameWindowOpen() {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  return manager != nullptr && VK50::TWindow::FindChild(manager->GetScreen(), "GameField", -1) != nullptr;
}

// How the common blob beside the saved scenes is damaged: its count changed,
// or lost, or both halves emptied; none of which the menu may take for no
// saved game.
struct TCountDamage {
  const char* name;
  const char* count;  // the stored count's text; null: the count plus 7
  bool emptyBytes;    // the stored bytes emptied as well
};

class DemoDamagedSaveTest : public DemoPlayTest {};
class DemoDamagedCountTest : public DemoDamagedSaveTest, public ::testing::WithParamInterface<TCountDamage> {};

TEST_P(DemoDamagedCountTest, ContinueLeavesADamagedSaveAsItIsAndShowsTheMenu) {
  TPlayRun run;
  TCommonBlob damaged;
  EXPECT_EQ(Play("damaged_first.txt", run,
                 [&](const std::string& name) {
                   if (name != "damage") return;
                   const TCommonBlob blob = FindCommonBlob();
                   if (blob.name.empty()) return;
                   const VK50::TString base(blob.name.c_str());
                   const char* count = GetParam().count;
                   Prefs()->SetString(kCurrentUser, base + "_data_size",
                                      count != nullptr ? VK50::TString(count) : VK50::TString::Printf("%d", blob.count + 7),
                                      !GetParam().emptyBytes);
                   if (GetParam().emptyBytes) Prefs()->SetBlob(base + "_data", "", 0, kCurrentUser, true);
                   damaged = ReadCommonBlob(blob.name);
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  ASSERT_FALSE(damaged.name.empty()) << "no saved common blob after Menu";
  EXPECT_TRUE(RunSecondProcess("DemoDamagedSaveTest.TheSecondProcessContinuesTheDamagedSave",
                               {"HM_DEMO_DAMAGED_BLOB=" + damaged.name,
                                "HM_DEMO_DAMAGED_COUNT=" + std::to_string(damaged.count),
                                "HM_DEMO_DAMAGED_STORED=" + std::to_string(damaged.stored)}))
      << "the continuation failed";
}

INSTANTIATE_TEST_SUITE_P(Counts, DemoDamagedCountTest,
                         ::testing::Values(TCountDamage{"Changed", nullptr, false}, TCountDamage{"Lost", "", false},
                                           TCountDamage{"Emptied", "0", true}),
                         [](const ::testing::TestParamInfo<TCountDamage>& info) { return std::string(info.param.name); });

// Started by the test above as its second process; on its own it has no
// saved game to continue and does nothing.
TEST_F(DemoDamagedSaveTest, TheSecondProcessContinuesTheDamagedSave) {
  const char* blob = std::getenv("HM_DEMO_DAMAGED_BLOB");
  const char* count = std::getenv("HM_DEMO_DAMAGED_COUNT");
  const char* stored = std::getenv("HM_DEMO_DAMAGED_STORED");
  if (blob == nullptr || count == nullptr || stored == nullptr || !TakeSavedHome())
    GTEST_SKIP() << "run by the damaged save's play test as its second process";
  TPlayRun run;
  TCommonBlob after;
  bool gameOpen = true;
  std::string menuLine;
  EXPECT_EQ(Play("damaged_second.txt", run,
                 [&](const std::string& name) {
                   if (name != "after") return;
                   after = ReadCommonBlob(blob);
                   gameOpen = GameWindowOpen();
                   menuLine = WindowText("menunote");
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_FALSE(gameOpen) << "the game went on over a save it could not read";
  EXPECT_EQ(menuLine, "This saved game is damaged and cannot be continued. It was left as it is.");
  EXPECT_EQ(after.count, std::atoi(count)) << "the damaged save was written over";
  EXPECT_EQ(after.stored, std::atoi(stored)) << "the damaged save was written over";
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_NE(log.find("damaged"), std::string::npos) << log;
  EXPECT_EQ(log.find("attempt to"), std::string::npos) << log;
}

}  // namespace
