// A profiles' backup that cannot be kept, in the whole program
// (backupunkept.txt): once the program has started, the file system keeps no
// hard links, so the commit that makes a new player cannot rotate the
// backup. The log says so once, and the menu tells the player, as it tells
// of the profiles' other troubles.
#include <gtest/gtest.h>

#include <string>

#include "DemoPlay.h"
#include "platform/posix/test_api.h"

using namespace demo_play;

namespace {

class DemoBackupUnkeptTest : public DemoPlayTest {};

TEST_F(DemoBackupUnkeptTest, TheMenuSaysTheBackupIsNotKept) {
  TPlayRun run;
  std::string line;
  EXPECT_EQ(Play("backupunkept.txt", run,
                 [&](const std::string& name) {
                   if (name == "started") platform_test::SetHardLinksMissing(true);
                   if (name == "menu") line = WindowText("menunote");
                 }),
            0);
  platform_test::SetHardLinksMissing(false);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut);
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_NE(log.find("the backup could not be rotated"), std::string::npos) << log;
  EXPECT_EQ(line, "Your profiles' backup could not be updated; it holds an older save.");
}

}  // namespace
