// The save-failed notice opens over a whole screen, in the whole program on
// the headless backend (savefail_room.txt): once the game runs, the test
// puts a folder where the preferences' lock file was, so no commit can take
// the lock; the first failed save comes as the room fades in on the way back
// from the writing desk. The notice waits for the room: under it the room is
// drawn whole, not the title through a scene hardly begun.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DemoPlay.h"
#include "game/base/TWindowRGBA.h"

using namespace VK50;
using namespace demo_play;

namespace {

class DemoSaveNoticeScreenTest : public DemoPlayTest {};

TEST_F(DemoSaveNoticeScreenTest, TheNoticeWaitsForTheSceneToShowWhole) {
  TPlayRun run;
  bool broken = false;
  bool noticeShown = false;
  float roomAlpha = -1;
  EXPECT_EQ(Play("savefail_room.txt", run,
                 [&](const std::string& name) {
                   if (name == "break") {
                     const std::string lock = UserFolder() + "/prefsdb2.dat.lock";
                     std::filesystem::remove(lock);
                     broken = std::filesystem::create_directory(lock);
                   }
                   if (name == "notice") {
                     noticeShown = !WindowText("savenoticetext").empty();
                     if (TWindowRGBA* room = TWindowRGBA::Cast(Find("MainGameScene"))) roomAlpha = room->GetAlpha();
                   }
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_FALSE(run.timedOut) << log;
  ASSERT_TRUE(broken);
  EXPECT_TRUE(noticeShown) << log;
  EXPECT_EQ(roomAlpha, 1.0f) << "the notice stopped the room as it faded in";
}

}  // namespace
