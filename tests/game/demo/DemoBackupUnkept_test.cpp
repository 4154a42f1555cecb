// A profiles' backup that cannot be kept, in the whole program
// (backupunkept.txt): once the program has started, a folder stands at the
// backup's name, so the commit that makes a new player cannot rotate it. The log says so once, and the
// menu tells the player, as it tells of the profiles' other troubles.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DemoPlay.h"

using namespace demo_play;

namespace {

class DemoBackupUnkeptTest : public DemoPlayTest {};

TEST_F(DemoBackupUnkeptTest, TheMenuSaysTheBackupIsNotKept) {
  const std::string backup = UserFolder() + "/prefsdb2.dat.bak";
  TPlayRun run;
  std::string line;
  EXPECT_EQ(Play("backupunkept.txt", run,
                 [&](const std::string& name) {
                   if (name == "started") {
                     std::filesystem::remove(backup);
                     std::filesystem::create_directory(backup);
                   }
                   if (name == "menu") line = WindowText("menunote");
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut);
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_NE(log.find("the backup could not be rotated"), std::string::npos) << log;
  EXPECT_EQ(line, "Your profiles' backup could not be updated; it holds an older save.");
}

}  // namespace
