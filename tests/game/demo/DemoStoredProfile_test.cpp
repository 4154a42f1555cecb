// The stored profile as the whole program starts on it: two players made
// through the player choice (twoplayers.txt), then a start on what is
// stored. A current player that names none of them greets no one and Play
// asks for a player first (menuplay.txt); a start and stop at the menu
// (menuonly.txt) leaves the file and its backup alone; a main file that is
// damaged is told on the menu, the backup being used.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "DemoPlay.h"
#include "core/foundation/TPrefsDB.h"
#include "game/base/TSettings.h"

using namespace demo_play;

namespace {

class DemoStoredProfileTest : public DemoPlayTest {
 protected:
  // Makes Ann and Bob; `made` runs once they exist, in the running game.
  void MakeTwoPlayers(const std::function<void()>& made = nullptr) {
    TPlayRun run;
    EXPECT_EQ(Play("twoplayers.txt", run,
                   [&](const std::string& name) {
                     if (name != "made") return;
                     ASSERT_EQ(TSettings::Get()->GetUserCount(), 2);
                     if (made) made();
                   }),
              0);
    ASSERT_FALSE(run.badScript) << run.scriptError;
    EXPECT_FALSE(run.timedOut);
  }
  std::string Profile() const { return UserFolder() + "/prefsdb2.dat"; }
  // The identity and bytes of a file, to tell one left alone from one
  // rewritten with the same content.
  static std::pair<ino_t, std::string> FileState(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return {st.st_ino, ReadFile(path)};
  }
};

// What a check saw of the menu and of what Play opened.
struct TSeenMenu {
  int current = -2;
  bool greeted = true;
  bool choiceAfterPlay = false;
};

TEST_F(DemoStoredProfileTest, ACurrentPlayerOutOfRangeIsNoneAndPlayAsksForOne) {
  for (const char* stored : {"-7", "100000000000000000000", "-1", "2"}) {
    SCOPED_TRACE(stored);
    std::filesystem::remove_all(UserFolder());
    MakeTwoPlayers([stored] { TSettings::Get()->GetPrefsDB()->SetString(-1, "curuser", stored, true); });
    TPlayRun run;
    TSeenMenu seen;
    EXPECT_EQ(Play("menuplay.txt", run,
                   [&](const std::string& name) {
                     if (name == "menu") {
                       seen.current = TSettings::Get()->GetCurrentUser();
                       VK50::TWindow* welcome = Find("welcome");
                       seen.greeted = welcome != nullptr && welcome->IsShown();
                     } else if (name == "play") {
                       seen.choiceAfterPlay = Find("chooseplayer") != nullptr;
                     }
                   }),
              0);
    ASSERT_FALSE(run.badScript) << run.scriptError;
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(seen.current, -1);
    EXPECT_FALSE(seen.greeted) << "a greeting without a player: " << WindowText("welcome");
    EXPECT_TRUE(seen.choiceAfterPlay) << "Play did not ask for a player";
    ExpectCleanLog();
  }
}

TEST_F(DemoStoredProfileTest, AStartAndStopAtTheMenuLeaveTheProfileAndItsBackupAlone) {
  MakeTwoPlayers();
  const auto main = FileState(Profile());
  const auto backup = FileState(Profile() + ".bak");
  ASSERT_FALSE(backup.second.empty());
  TPlayRun run;
  EXPECT_EQ(Play("menuonly.txt", run, nullptr), 0);
  EXPECT_FALSE(run.timedOut);
  EXPECT_TRUE(FileState(Profile()) == main) << "the profile was rewritten";
  EXPECT_TRUE(FileState(Profile() + ".bak") == backup) << "the backup was rotated";
}

TEST_F(DemoStoredProfileTest, ADamagedProfileIsToldOnTheMenuAndItsBackupUsed) {
  MakeTwoPlayers();
  const std::string good = ReadFile(Profile());
  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 0x20;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a flipped byte", flipped},
      {"larger than any save", good + std::string(17 * 1024 * 1024, 'x')},
  };
  const std::string backup = ReadFile(Profile() + ".bak");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(Profile(), c.bytes);
    WriteFile(Profile() + ".bak", backup);
    TPlayRun run;
    std::string line;
    EXPECT_EQ(Play("menuonly.txt", run,
                   [&](const std::string& name) {
                     if (name == "menu") line = WindowText("menunote");
                   }),
              0);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(line, "Your last save could not be read; the one before it was used.");
  }
}

}  // namespace
