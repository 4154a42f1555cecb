// The credits leave as the title's other dialogs do, in the whole program on
// the headless backend: C opens them with a framed Back button under the
// rolling lines; a click on it closes them, and so does Escape.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DemoPlay.h"
#include "platform/win32/headless/test_api.h"

using namespace demo_play;

namespace {

// The Back button's place on the screen.
constexpr int kBackLeft = 392, kBackTop = 690, kBackRight = 632, kBackBottom = 740;

// Pixels of the button's place in the menu's gold (the framed buttons' rim).
int GoldInBackButton(const std::vector<std::uint32_t>& frame) {
  int count = 0;
  for (int y = kBackTop; y < kBackBottom; ++y) {
    for (int x = kBackLeft; x < kBackRight; ++x) {
      const std::uint32_t p = frame[static_cast<std::size_t>(y) * 1024 + x];
      if (((p >> 16) & 0xff) > 180 && ((p >> 8) & 0xff) > 150 && (p & 0xff) < 150) ++count;
    }
  }
  return count;
}

class DemoCreditsBackTest : public DemoPlayTest {};

TEST_F(DemoCreditsBackTest, ABackButtonAndEscapeLeaveTheCredits) {
  std::map<std::string, bool> open;
  int gold = -1;
  TPlayRun run;
  EXPECT_EQ(PlayText("500 key 67\n"
                     "1500 look shown\n"
                     "1600 move 512 715\n"
                     "1700 down 512 715\n"
                     "1760 up 512 715\n"
                     "2500 look clicked\n"
                     "3000 key 67\n"
                     "4000 look again\n"
                     "4100 key 27\n"
                     "5000 look escaped\n"
                     "5500 key 27\n",
                     run,
                     [&](const std::string& name) {
                       open[name] = Find("credits") != nullptr;
                       const headless::Frame& frame = headless::LastFrame();
                       if (name == "shown" && frame.width == 1024 && frame.height == 768)
                         gold = GoldInBackButton(frame.pixels);
                     }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_TRUE(open["shown"]);
  EXPECT_GT(gold, 200) << "no Back button to see";
  EXPECT_FALSE(open["clicked"]) << "a click on Back did not leave the credits";
  EXPECT_TRUE(open["again"]);
  EXPECT_FALSE(open["escaped"]) << "Escape did not leave the credits";
  ExpectCleanLog();
}

}  // namespace
