// The close box, in the whole program, as a change of screen comes: the
// intro movie (I) ends by closing its dialog through a posted message, and a
// close request on any pass up to that end is answered by the quit
// question, over the intro or over the title that stays. Afterwards the
// close box and the title's Quit still ask, and Yes ends the program.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "DemoPlay.h"
#include "core/gui/TWindowManager.h"

using namespace VK50;
using namespace demo_play;

namespace {

std::string TopName() {
  TWindowManager* manager = TWindowManager::Get();
  TWindow* top = manager != nullptr ? manager->GetTopWindow() : nullptr;
  return top != nullptr ? top->GetName().Data() : "";
}

bool QuestionStands() {
  TWindowManager* manager = TWindowManager::Get();
  return manager != nullptr && TWindow::FindChild(manager->GetScreen(), "quitquestion", -1) != nullptr;
}

// The intro from 500 ms; its end waits while a question covers it, and is
// long past at 8000 ms. The close request comes at `closeAt`.
std::string Script(int closeAt) {
  const std::string close = std::to_string(closeAt);
  return "500 key 73\n" + close + " close\n" + std::to_string(closeAt + 1000) + " look answered\n" +
         std::to_string(closeAt + 1100) + " key 27\n"
         // The close box again, No; the title's Quit, Yes.
         "8000 close\n"
         "8500 look closed_again\n"
         "8600 key 27\n"
         "9000 move 512 635\n"
         "9100 down 512 635\n"
         "9160 up 512 635\n"
         "9500 look quit_pressed\n"
         "9600 key 13\n";
}

class DemoCloseRequestTest : public DemoPlayTest {};

TEST_F(DemoCloseRequestTest, ACloseAsTheIntroEndsIsAnsweredAndLocksNothing) {
  // The pass on which the intro's dialog is found gone, without a close.
  int introGone = -1;
  {
    TPlayRun run;
    bool shown = false;
    PlayText("500 key 73\n5000 look end\n", run, nullptr, [&](int now) {
      const std::string top = TopName();
      if (top == "introscreen") shown = true;
      if (shown && introGone < 0 && top != "introscreen") introGone = now;
    });
    ASSERT_FALSE(run.badScript) << run.scriptError;
  }
  ASSERT_GT(introGone, 600) << "the intro did not play";

  // A close on each of the passes before the intro is found gone.
  for (int closeAt = introGone - 6 * kPlayPassMs; closeAt <= introGone; closeAt += kPlayPassMs) {
    SCOPED_TRACE(closeAt);
    std::map<std::string, bool> asked;
    TPlayRun run;
    EXPECT_EQ(PlayText(Script(closeAt), run, [&](const std::string& name) { asked[name] = QuestionStands(); }), 0);
    ASSERT_FALSE(run.badScript) << run.scriptError;
    EXPECT_FALSE(run.timedOut);
    EXPECT_TRUE(asked["answered"]) << "the close request was lost";
    EXPECT_TRUE(asked["closed_again"]) << "the close box no longer asks";
    EXPECT_TRUE(asked["quit_pressed"]) << "Quit no longer asks";
  }
  ExpectCleanLog();
}

}  // namespace
