// A settings file that does not read, in the whole program
// (damagedsettings.txt): the game's data holds a cut "settings.xml", so the
// preferences key is unknown and the profiles cannot be read. The log is
// still written in the game's own user folder, with the reason, and the menu
// tells the player that the profiles were not read and nothing will be saved.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DemoPlay.h"

using namespace demo_play;

namespace {

class DemoDamagedSettingsTest : public DemoPlayTest {};

TEST_F(DemoDamagedSettingsTest, TheLogStaysInTheUserFolderAndTheMenuSaysTheProfilesWereNotRead) {
  std::ofstream(Path("game/assets/settings.xml"), std::ios::trunc) << "<settings>\n  <gamenamece>Hollow";
  TPlayRun run;
  std::string line;
  EXPECT_EQ(Play("damagedsettings.txt", run,
                 [&](const std::string& name) {
                   if (name == "menu") line = WindowText("menunote");
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut);
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_NE(log.find("ERROR: XML document ::assets/settings.xml"), std::string::npos) << log;
  EXPECT_EQ(line, "Your saved profiles could not be read; nothing will be saved this time.");
}

}  // namespace
