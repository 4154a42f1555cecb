// The demo's achievements in the whole program: a new player finds the
// writing desk's things (achievements.txt); the achievements won show their
// alerts over the game window and the save on leaving keeps them. A second
// process starts on that player's saved data (achievements_next.txt) and
// finds them still won.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "DemoPlay.h"
#include "core/gui/TText.h"
#include "core/gui/TWindowManager.h"
#include "game/achievements/TAchievementsManager.h"

using namespace demo_play;

namespace {

// The alert over the desk: only the text edges soften.
const TTolerance kAlertTolerance = {6, 0};

struct TAchievementsSeen {
  std::set<std::string> won;
  unsigned keenEyeCount = 0;
};

TAchievementsSeen ReadAchievements() {
  TAchievementsSeen seen;
  for (const char* id : {"first_lantern", "keen_eye", "swift_search", "quick_hands", "locksmith"}) {
    if (AchievementWon(id)) seen.won.insert(id);
  }
  TAchievementsManager* manager = TAchievementsManager::Get();
  if (TAchievement* keenEye = manager != nullptr ? manager->Find("keen_eye") : nullptr)
    seen.keenEyeCount = keenEye->GetCount();
  return seen;
}

// Whether the alert's backdrop shows.
bool AlertBackShown() {
  VK50::TWindowManager* windows = VK50::TWindowManager::Get();
  VK50::TWindow* back =
      windows != nullptr ? VK50::TWindow::FindChild(windows->GetScreen(), "achievement_back", -1) : nullptr;
  return back != nullptr && back->IsShown();
}

std::string AlertText() {
  VK50::TWindowManager* windows = VK50::TWindowManager::Get();
  VK50::TWindow* found =
      windows != nullptr ? VK50::TWindow::FindChild(windows->GetScreen(), "achievement_alert", -1) : nullptr;
  VK50::TText* text = VK50::CastToText(found);
  return text != nullptr ? text->GetText().Data() : "";
}

class DemoAchievementPlayTest : public DemoPlayTest {};

TEST_F(DemoAchievementPlayTest, FindingTheDeskThingsWinsAchievementsWithAlertsAndTheSaveKeepsThem) {
  TPlayRun run;
  TAchievementsSeen atAlert;
  std::string alertAtLook;
  bool alertGone = false;
  bool backAtAlert = false, backGone = false;
  // Every alert text shown, in the order shown.
  std::vector<std::string> alerts;
  const int exitCode = Play(
      "achievements.txt", run,
      [&](const std::string& name) {
        if (name == "alert") {
          atAlert = ReadAchievements();
          alertAtLook = AlertText();
          backAtAlert = AlertBackShown();
        } else if (name == "alert_gone") {
          alertGone = AlertText().empty();
          backGone = !AlertBackShown();
        }
      },
      [&](int) {
        const std::string text = AlertText();
        if (!text.empty() && (alerts.empty() || alerts.back() != text)) alerts.push_back(text);
      });
  EXPECT_EQ(exitCode, 0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");

  EXPECT_EQ(atAlert.won, (std::set<std::string>{"first_lantern", "quick_hands", "swift_search"}));
  EXPECT_EQ(atAlert.keenEyeCount, 8u);
  // The third find a second apart wins Quick Hands; the finished search wins
  // First Lantern and Swift Search at once: each alert shows in turn.
  EXPECT_EQ(alerts, (std::vector<std::string>{"Achievement: Quick Hands", "Achievement: First Lantern",
                                              "Achievement: Swift Search"}));
  EXPECT_EQ(alertAtLook, "Achievement: Swift Search");
  EXPECT_TRUE(alertGone) << "the alert stays only for a moment";
  // The alert stands on its backdrop, which goes with it.
  EXPECT_TRUE(backAtAlert);
  EXPECT_TRUE(backGone);
  ExpectPicture(run, "alert", kAlertTolerance);
  ExpectCleanLog();

  EXPECT_TRUE(RunSecondProcess("DemoAchievementPlayTest.TheNextRunFindsThePlayersAchievementsWon",
                               {"HM_DEMO_ACHIEVEMENTS_NEXT=1"}))
      << "the next run did not find the achievements";
}

// Started by the test above as its second process; on its own it has no
// saved data and does nothing.
TEST_F(DemoAchievementPlayTest, TheNextRunFindsThePlayersAchievementsWon) {
  if (std::getenv("HM_DEMO_ACHIEVEMENTS_NEXT") == nullptr || !TakeSavedHome())
    GTEST_SKIP() << "run by the achievements' play test as its second process";
  TPlayRun run;
  TAchievementsSeen seen;
  EXPECT_EQ(Play("achievements_next.txt", run,
                 [&](const std::string& name) {
                   if (name == "won") seen = ReadAchievements();
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_EQ(seen.won, (std::set<std::string>{"first_lantern", "quick_hands", "swift_search"}));
  EXPECT_EQ(seen.keenEyeCount, 8u);
  ExpectCleanLog();
}

}  // namespace
