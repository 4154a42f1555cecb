// A find counts from its press: a thing of the writing desk pressed 0.3 s
// before the game ends, still pulsing on its way to the list, is saved as
// found. A second process of this program plays in this one's home folder
// until the game ends by SIGTERM (flight_stop.txt: it raises the signal
// itself at "in_flight") or by the close box's Yes (flight_close.txt: the
// question holds the flight mid-pulse); Continue (stop_next.txt, in this
// process) then opens the desk with the thing found and gone from the
// picture.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <string>

#include "DemoPlay.h"
#include "game/items/TISpyWindow.h"

using namespace VK50;
using namespace demo_play;

namespace {

class DemoFindInFlightTest : public DemoPlayTest {
 protected:
  // The second process ends its game mid-flight as `end` says ("stop" or
  // "close"); this one continues the save and finds the thing found.
  void ExpectTheFindKeptAfter(const std::string& end) {
    ASSERT_TRUE(RunSecondProcess("DemoFindInFlightTest.TheSecondProcessEndsMidFlight", {"HM_DEMO_FLIGHT_END=" + end}))
        << "the game ended by " << end << " failed";
    TPlayRun run;
    int found = -1;
    bool cupShown = true;
    EXPECT_EQ(Play("stop_next.txt", run,
                   [&](const std::string& name) {
                     if (name != "desk_continued") return;
                     if (TISpyWindow* desk = TISpyWindow::Cast(Find("ISpyDesk"))) found = desk->GetFoundCount();
                     TWindow* cup = Find("it_cup");
                     cupShown = cup != nullptr && cup->IsShown();
                   }),
              0);
    ASSERT_FALSE(run.badScript) << run.scriptError;
    EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
    EXPECT_EQ(found, 1) << "the find in flight was lost";
    EXPECT_FALSE(cupShown);
    ExpectCleanLog();
  }
};

TEST_F(DemoFindInFlightTest, SigtermMidFlightKeepsTheFind) { ExpectTheFindKeptAfter("stop"); }

TEST_F(DemoFindInFlightTest, TheCloseBoxsYesMidFlightKeepsTheFind) { ExpectTheFindKeptAfter("close"); }

// Started by the tests above as their second process, in their home: plays
// until SIGTERM ("stop") or the close box's Yes ("close") ends the game.
TEST_F(DemoFindInFlightTest, TheSecondProcessEndsMidFlight) {
  const char* home = std::getenv("HM_DEMO_SAVED_HOME");
  const char* end = std::getenv("HM_DEMO_FLIGHT_END");
  if (end == nullptr || home == nullptr) GTEST_SKIP() << "run by the flight tests as their second process";
  setenv("HOME", home, 1);
  const bool stop = std::string(end) == "stop";
  TPlayRun run;
  bool after = false;
  EXPECT_EQ(Play(stop ? "flight_stop.txt" : "flight_close.txt", run,
                 [&](const std::string& name) {
                   if (name == "in_flight") raise(SIGTERM);
                   if (name == "after") after = true;
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << "the game did not end";
  EXPECT_FALSE(after) << "Yes did not end the program";
}

}  // namespace
