// Saves that cannot reach the file, in the whole program (savefail.txt):
// once the game runs, the test puts a folder where the preferences' lock
// file was, so no commit can take the lock. The first failed save opens a
// notice over the game; OK closes it, and the saves that fail after it open
// no other, in the game or on the way back to the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DemoPlay.h"

using namespace demo_play;

namespace {

class DemoSaveFailedTest : public DemoPlayTest {};

TEST_F(DemoSaveFailedTest, TheFirstFailedSaveShowsOneNotice) {
  TPlayRun run;
  bool broken = false;
  std::string atNotice, again, atMenu;
  EXPECT_EQ(Play("savefail.txt", run,
                 [&](const std::string& name) {
                   if (name == "break") {
                     const std::string lock = UserFolder() + "/prefsdb2.dat.lock";
                     std::filesystem::remove(lock);
                     broken = std::filesystem::create_directory(lock);
                   } else if (name == "notice") {
                     atNotice = WindowText("savenoticetext");
                   } else if (name == "again") {
                     again = WindowText("savenoticetext");
                   } else if (name == "menu") {
                     atMenu = WindowText("savenoticetext");
                   }
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_FALSE(run.timedOut) << log;
  ASSERT_TRUE(broken);
  EXPECT_EQ(atNotice,
            "Your progress could not be saved. You can play on, but what you do from here may be lost when you leave. "
            "The log file says why.")
      << log;
  EXPECT_EQ(again, "") << "a second notice for saves that kept failing";
  EXPECT_EQ(atMenu, "");
  EXPECT_NE(log.find("ERROR: [TGame] the progress could not be saved; the player is told"), std::string::npos) << log;
}

}  // namespace
