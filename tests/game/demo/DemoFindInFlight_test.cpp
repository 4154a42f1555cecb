// A find counts from its press: a thing of the writing desk pressed 0.3 s
// before the game ends, still pulsing on its way to the list, is saved as
// found. The game ends by SIGTERM (flight_stop.txt, played by a second
// process of this program in this one's home folder, which raises the
// signal itself at "in_flight") or by the close box's Yes (flight_close.txt,
// the question holding the flight mid-pulse); Continue (stop_next.txt) then
// opens the desk with the thing found and gone from the picture.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <string>

#include "DemoPlay.h"
#include "game/items/TGameItem.h"
#include "game/items/TISpyWindow.h"

using namespace VK50;
using namespace demo_play;

namespace {

// The desk as Continue shows it.
struct TDeskLook {
  int found = -1;
  bool cupShown = true;
};

class DemoFindInFlightTest : public DemoPlayTest {
 protected:
  // Continues the saved game in this process and looks at the desk.
  TDeskLook ContinueAtTheDesk() {
    TPlayRun run;
    TDeskLook look;
    EXPECT_EQ(Play("stop_next.txt", run,
                   [&](const std::string& name) {
                     if (name != "desk_continued") return;
                     if (TISpyWindow* desk = TISpyWindow::Cast(Find("ISpyDesk"))) look.found = desk->GetFoundCount();
                     TWindow* cup = Find("it_cup");
                     look.cupShown = cup != nullptr && cup->IsShown();
                   }),
              0);
    EXPECT_FALSE(run.badScript) << run.scriptError;
    EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
    return look;
  }
};

TEST_F(DemoFindInFlightTest, SigtermMidFlightKeepsTheFind) {
  ASSERT_TRUE(RunSecondProcess("DemoFindInFlightTest.TheSecondProcessIsStoppedMidFlight", {"HM_DEMO_FLIGHT_STOP=1"}))
      << "the stopped game failed";
  const TDeskLook desk = ContinueAtTheDesk();
  EXPECT_EQ(desk.found, 1) << "the find in flight was lost";
  EXPECT_FALSE(desk.cupShown);
  ExpectCleanLog();
}

// Started by the test above as its second process, in that test's home.
TEST_F(DemoFindInFlightTest, TheSecondProcessIsStoppedMidFlight) {
  const char* home = std::getenv("HM_DEMO_SAVED_HOME");
  if (std::getenv("HM_DEMO_FLIGHT_STOP") == nullptr || home == nullptr)
    GTEST_SKIP() << "run by the SIGTERM test as its second process";
  setenv("HOME", home, 1);
  TPlayRun run;
  EXPECT_EQ(Play("flight_stop.txt", run,
                 [](const std::string& name) {
                   if (name == "in_flight") raise(SIGTERM);
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << "the stop did not end the game";
}

TEST_F(DemoFindInFlightTest, TheCloseBoxsYesMidFlightKeepsTheFind) {
  TPlayRun run;
  bool after = false;
  EXPECT_EQ(Play("flight_close.txt", run,
                 [&](const std::string& name) {
                   if (name == "after") after = true;
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(after) << "Yes did not end the program";
  const TDeskLook desk = ContinueAtTheDesk();
  EXPECT_EQ(desk.found, 1) << "the find in flight was lost";
  EXPECT_FALSE(desk.cupShown);
  ExpectCleanLog();
}

}  // namespace
