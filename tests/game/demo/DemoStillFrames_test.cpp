// Frames that put nothing new on the screen, in the whole program on the
// headless backend with the fake clock (still.txt): the still main menu is
// presented once and then kept, pass after pass, for a second and more; the
// pointer coming over Play (its label lights), the player choice fading in
// and a letter typed into the name field each bring a present in the frame
// that shows them, and the picture kept is the one presented.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "DemoPlay.h"
#include "EngineFixture.h"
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

  // The still menu: a second and more of passes, nothing presented.
  EXPECT_EQ(at[1500].presents, at[400].presents);
  EXPECT_GE(at[1500].kept - at[400].kept, 50);

  // An event posted on pass t is handled on the next pass, whose frame
  // shows it: the pass after that sees its present.
  const auto presented = [&at](int t) { return at[t + 2 * kPlayPassMs].presents - at[t].presents; };
  EXPECT_GE(presented(1500), 1) << "the pointer over Play";
  EXPECT_GE(presented(5500), 1) << "a letter in the name field";
  // The fade: a present on most passes while it runs.
  EXPECT_GE(at[2900].presents - at[2600].presents, 10) << "the player choice fading in";
  // Resting over Play, the label lit: still again.
  EXPECT_EQ(at[2500].presents, at[1800].presents);

  ExpectCleanLog();
}

}  // namespace
