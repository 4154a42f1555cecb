// The demo game's achievements file and its texts, from the real game data:
// a played hidden-object scene completes achievements, their alerts read
// from the string table, and a player's progress survives into the next run
// through the preferences file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "AchievementFixture.h"
#include "tests/common/TempGameFolder.h"
#include "core/foundation/TPrefsDB.h"
#include "core/text/TStringTable.h"

namespace {

constexpr const char* kFile = "scripts/achievements.lua";
const char* const kIds[] = {"first_lantern", "keen_eye", "swift_search", "quick_hands", "locksmith"};
// Completed by the game script itself (the chest opening), not by events.
constexpr const char* kDirect = "locksmith";
constexpr const char* kPrefsKey = "test key for the demo achievements";

class DemoAchievementsTest : public AchievementTest {
 protected:
  void SetUp() override {
    AchievementTest::SetUp();
    // The demo data, copied: tests never write into the assets link.
    for (const char* name : {kFile, "strings/achievements.xml"}) {
      mFolder.Write(std::string("assets/") + name, ReadFile(std::string(mDataFolder) + "/" + name));
    }
    ASSERT_TRUE(mStrings.ParseXml("strings/achievements.xml"));
    SetAchievementStringTable(&mStrings);
  }

  static std::string ReadFile(const std::string& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
      char chunk[4096];
      for (std::size_t n; (n = std::fread(chunk, 1, sizeof(chunk), file)) > 0;) bytes.append(chunk, n);
      std::fclose(file);
    }
    EXPECT_FALSE(bytes.empty()) << path;
    return bytes;
  }

  // One visit to a scene in which the player finds items a second apart and
  // finishes it.
  void PlayScene(const char* scene, int items) {
    mManager->SendEvent(kGameEventISpyStarted, scene);
    mManager->SendEvent(kGameEventISpyEntered, scene);
    for (int i = 0; i < items; ++i) {
      AdvanceSeconds(1);
      mManager->SendEvent(kGameEventISpyItemFound, scene);
    }
    mManager->SendEvent(kGameEventISpyFinished, scene);
    mManager->SendEvent(kGameEventISpyExited, scene);
  }

  // Read before the test's folder becomes the working folder.
  const std::string mDataFolder = TempGameFolderFreeAssetsPath();
  TempGameFolder mFolder;
  VK50::TStringTable mStrings;

 private:
  static std::string TempGameFolderFreeAssetsPath() {
    char* cwd = getcwd(nullptr, 0);
    std::string path = std::string(cwd != nullptr ? cwd : ".") + "/assets";
    std::free(cwd);
    return path;
  }
};

TEST_F(DemoAchievementsTest, TheFileBuildsEveryAchievementAndEachLabelIsInTheStringTable) {
  ASSERT_TRUE(mManager->LoadFile(kFile));
  EXPECT_EQ(mManager->GetCount(), 5);
  for (const char* id : kIds) {
    TAchievement& achievement = Get(id);
    EXPECT_EQ(achievement.GetEvents().empty(), std::string(id) == kDirect) << id;
    // The labels at count 0, after a step and at completion, text and alert.
    for (int stage = 0; stage < 3; ++stage) {
      for (const VK50::TString& label : {achievement.GetTextId(), achievement.GetAlertTextId()}) {
        EXPECT_NE(mStrings.Find(label), nullptr) << id << ": " << label.Data();
      }
      EXPECT_EQ(std::string(achievement.GetText().Data()).find('<'), std::string::npos)
          << id << ": every placeholder is filled";
      if (stage == 0) achievement.Increment();
      if (stage == 1) achievement.SetCompleted();
    }
  }
}

TEST_F(DemoAchievementsTest, APlayedSceneCompletesAchievementsThatTheNextRunStillFinds) {
  {
    VK50::TPrefsDB prefs(kPrefsKey, "");
    prefs.SetString(0, "name", "Ann", false);
    prefs.SetCurrentUser(0);
    ASSERT_TRUE(mManager->InitAchievements(kFile, &prefs));
    PlayScene("mere_shore", 4);
    EXPECT_TRUE(Get("first_lantern").IsCompleted());
    EXPECT_TRUE(Get("swift_search").IsCompleted());
    EXPECT_TRUE(Get("quick_hands").IsCompleted()) << "three finds within 6 s";
    EXPECT_EQ(Get("keen_eye").GetCount(), 4u);
    EXPECT_EQ(std::string(Get("first_lantern").GetAlertText().Data()), "Achievement: First Lantern");
    EXPECT_EQ(std::string(Get("keen_eye").GetText().Data()), "Keen Eye: 4/25 found.");
    mManager->SaveAchievements(&prefs);
    prefs.Commit();
  }
  // The next run: a new manager reads the file and the stored progress.
  TAchievementsManager::Destroy();
  mManager = TAchievementsManager::Create();
  mManager->SetScript(mScript.get());
  VK50::TPrefsDB prefs(kPrefsKey, "");
  ASSERT_EQ(prefs.GetCurrentUser(), 0);
  ASSERT_TRUE(mManager->InitAchievements(kFile, &prefs));
  EXPECT_TRUE(Get("first_lantern").IsCompleted());
  EXPECT_EQ(Get("keen_eye").GetCount(), 4u);
  EXPECT_EQ(std::string(Get("swift_search").GetText().Data()), "Swift Search: a search done within 3 minutes.");
}

TEST_F(DemoAchievementsTest, ALongSearchAndSlowFindsCompleteNothingTimed) {
  ASSERT_TRUE(mManager->LoadFile(kFile));
  mManager->SendEvent(kGameEventISpyStarted, "attic");
  for (int i = 0; i < 4; ++i) {
    AdvanceSeconds(60);
    mManager->SendEvent(kGameEventISpyItemFound, "attic");
  }
  mManager->SendEvent(kGameEventISpyFinished, "attic");
  EXPECT_TRUE(Get("first_lantern").IsCompleted());
  EXPECT_FALSE(Get("swift_search").IsCompleted()) << "240 s on screen";
  EXPECT_FALSE(Get("quick_hands").IsCompleted());
}

}  // namespace
