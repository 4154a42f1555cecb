// Frames that put nothing new on the screen, in the whole program on the
// headless backend with the fake clock (still.txt): the still main menu is
// presented once and then kept, frame after frame, for a second and more;
// the pointer coming over Play (its label lights), the player choice opening
// and a letter typed into the name field each bring a present in the frame
// that shows them.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "DemoPlay.h"
#include "tests/common/EngineFixture.h"
#include "platform/win32/headless/test_api.h"

using namespace demo_play;

namespace {

struct TCount {
  int presents = 0;
  int kept = 0;
};

class DemoStillFramesTest : public DemoPlayTest {};

TEST_F(DemoStillFramesTest, StillFramesAreKeptAndEveryChangeIsPresented) {
  std::map<int, TCount> at;  // script time -> counts when its pass began
  TPlayRun run;
  Play("still.txt", run, nullptr, [&at](int now) {
    const headless::Frame& frame = headless::LastFrame();
    at[now] = {frame.presents, frame.kept};
  });
  ASSERT_FALSE(run.badScript) << run.scriptError;
  ASSERT_TRUE(at.count(5600));

  // The still menu: a second and more of passes, nothing presented, every
  // frame kept (the loop paces a frame about every other pass).
  EXPECT_EQ(at[1500].presents, at[400].presents);
  EXPECT_GE(at[1500].kept - at[400].kept, 25);

  // An event posted on pass t is handled on the next pass; the frame after
  // it, paced, shows it: a present within four passes (two frames).
  const auto presented = [&at](int t) { return at[t + 4 * kPlayPassMs].presents - at[t].presents; };
  EXPECT_GE(presented(1500), 1) << "the pointer over Play";
  EXPECT_GE(presented(2560), 1) << "the player choice opening";
  EXPECT_GE(presented(5500), 1) << "a letter in the name field";
  // Resting over Play, the label lit: still again.
  EXPECT_EQ(at[2500].presents, at[1800].presents);

  ExpectCleanLog();
}

}  // namespace
