// Saves that cannot reach the file, in the whole program (savefail.txt):
// once the game runs, the test puts a folder where the preferences' lock
// file was, so no commit can take the lock. The first failed save opens a
// notice over the game once the scene change it came with has ended; OK
// closes it, and the saves that fail after it open no other, in the game or
// on the way back to the menu. When the first
// failed save is the quit question's (savefail_quit.txt), the program waits
// for the notice's OK before it ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DemoPlay.h"
#include "core/gui/TWindow.h"

using namespace demo_play;

namespace {

const char kNotice[] =
    "Your progress could not be saved. You can play on, but what you do from here may be lost when you leave. "
    "The log file says why.";

class DemoSaveFailedTest : public DemoPlayTest {
 protected:
  // The checkpoint "break" puts a folder where the lock file was; true when
  // it did.
  bool BreakLock() {
    const std::string lock = UserFolder() + "/prefsdb2.dat.lock";
    std::filesystem::remove(lock);
    return std::filesystem::create_directory(lock);
  }
};

TEST_F(DemoSaveFailedTest, TheFirstFailedSaveShowsOneNotice) {
  TPlayRun run;
  bool broken = false;
  std::string atNotice, again, atMenu;
  bool roomGone = false, deskShown = false;
  EXPECT_EQ(Play("savefail.txt", run,
                 [&](const std::string& name) {
                   if (name == "break") {
                     broken = BreakLock();
                   } else if (name == "notice") {
                     atNotice = WindowText("savenoticetext");
                     // The change to the desk that failed to save has ended
                     // under the notice: the room has faded out whole.
                     VK50::TWindow* room = Find("MainGameScene");
                     VK50::TWindow* desk = Find("ISpyDesk");
                     roomGone = room != nullptr && (room->GetFlags() & VK50::kWindowVisible) == 0;
                     deskShown = desk != nullptr && (desk->GetFlags() & VK50::kWindowVisible) != 0;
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
  EXPECT_EQ(atNotice, kNotice)
      << log;
  EXPECT_TRUE(roomGone) << "the notice froze the room half faded out";
  EXPECT_TRUE(deskShown);
  EXPECT_EQ(again, "") << "a second notice for saves that kept failing";
  EXPECT_EQ(atMenu, "");
  EXPECT_NE(log.find("ERROR: [TGame] the progress could not be saved; the player is told"), std::string::npos) << log;
}

TEST_F(DemoSaveFailedTest, AFailedSaveAtQuitIsToldBeforeTheProgramEnds) {
  TPlayRun run;
  bool broken = false;
  bool asked = false;
  bool after = false;
  std::string atNotice;
  EXPECT_EQ(Play("savefail_quit.txt", run,
                 [&](const std::string& name) {
                   if (name == "break") broken = BreakLock();
                   if (name == "asked") asked = Find("quitquestion") != nullptr;
                   if (name == "notice") atNotice = WindowText("savenoticetext");
                   if (name == "after") after = true;
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  ASSERT_TRUE(broken);
  ASSERT_TRUE(asked) << "the close box did not ask";
  EXPECT_EQ(atNotice, kNotice)
      << "the program ended without telling the player\n" << log;
  EXPECT_FALSE(after) << "the notice's OK did not end the program";
  EXPECT_FALSE(run.timedOut) << log;
  EXPECT_NE(log.find("ERROR: [TGame] the progress could not be saved; the player is told"), std::string::npos) << log;
}

}  // namespace
