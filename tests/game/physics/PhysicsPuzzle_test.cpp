// The demo's physics puzzle played in the whole program on the demo data:
// the puzzle's script opens over the title screen, the ball rolls off the
// ramp into the cup and comes to rest there, and the end frame shows it in
// the cup; Escape closes the puzzle, then the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/common/EngineFixture.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/TTask.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "game/physics/TPhysicsField.h"
#include "platform/win32.h"
#include "platform/posix/test_clock.h"
#include "platform/win32/headless/test_api.h"
#include "game/session/GameStartup.h"
#include "tools/DeveloperTools.h"

using namespace VK50;

namespace {

struct TPlay {
  bool opened = false;
  bool rested = false;
  b2Vec2 ball;
  std::uint32_t ballPixel = 0;
  std::uint32_t besidePixel = 0;
  int passes = 0;
};

// Opens the puzzle on the first pass, watches the ball until it sleeps,
// reads the frame, then leaves; a pass limit ends a broken run.
class TPlayPuzzle : public TTask {
 public:
  explicit TPlayPuzzle(TPlay& play) : mPlay(play) {}
  bool Run() override {
    HWND hwnd = TMainWindow::GetInstance()->GetWindow();
    TWindowManager* manager = TWindowManager::Get();
    // The program runs on the fake clock: each pass is a 20 ms frame.
    platform_test::AdvanceFakeClock(20);
    if (mPlay.passes++ == 0) {
      manager->GetScript()->RunString("dofile('scripts/levels/physics/puzzle.lua')");
      return true;
    }
    auto* field = TPhysicsField::Cast(TWindow::FindChild(manager->GetScreen(), "physicspuzzle", -1));
    if (mStage == 0 && field != nullptr) {
      mPlay.opened = true;
      b2Body* ball = field->FindBody("ball");
      // Two frames after the ball sleeps, the presented frame shows it.
      if (ball != nullptr && !ball->IsAwake() && ++mAsleep == 3) {
        mPlay.rested = true;
        mPlay.ball = field->GetScale() * ball->GetPosition();
        const headless::Frame& frame = headless::LastFrame();
        // The game's display mode may present the 1024 x 768 screen scaled
        // and centred in a larger frame.
        const float scale = std::min(frame.width / 1024.0f, frame.height / 768.0f);
        const float left = (frame.width - 1024 * scale) / 2;
        const float top = (frame.height - 768 * scale) / 2;
        const auto at = [&](float x, float y) {
          const auto fx = static_cast<std::size_t>(left + x * scale);
          const auto fy = static_cast<std::size_t>(top + y * scale);
          return frame.pixels[fy * frame.width + fx];
        };
        mPlay.ballPixel = at(mPlay.ball.x, mPlay.ball.y);
        mPlay.besidePixel = at(mPlay.ball.x, mPlay.ball.y - 40);
        headless::Keystroke(hwnd, VK_ESCAPE);
        mStage = 1;
      }
    } else if (mStage == 1 && field == nullptr) {
      headless::Keystroke(hwnd, VK_ESCAPE);
      mStage = 2;
    }
    if (mPlay.passes == 5000) PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return true;
  }

 private:
  TPlay& mPlay;
  int mStage = 0;
  int mAsleep = 0;
};

class PhysicsPuzzleTest : public EngineTest {
 protected:
  PhysicsPuzzleTest() : EngineTest(GameHooks()) { RegisterDeveloperTools(); }

  void SetUp() override {
    EngineTest::SetUp();
    CopyDemoAssets();
  }
};

TEST_F(PhysicsPuzzleTest, TheBallEndsInTheCup) {
  TPlay play;
  RecordEvents([&play](const TInputEvent& event) {
    if (event.type == 12 && event.code == 1) TApplication::GetPlatform()->AddTask(new TPlayPuzzle(play));
    return event.type != 0;
  });
  char commandLine[] = "";
  EXPECT_EQ(RunProgram(commandLine), 0);
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  ASSERT_TRUE(play.opened) << log;
  ASSERT_TRUE(play.rested) << log;
  // Inside the cup (walls at x 450 and 600, floor at y 640), on its floor.
  EXPECT_GT(play.ball.x, 455);
  EXPECT_LT(play.ball.x, 595);
  EXPECT_NEAR(play.ball.y, 625, 3);
  // The end frame: a sleeping body is filled in (0.6, 0.6, 0.6); above it
  // the window's dark background.
  EXPECT_EQ(play.ballPixel, 0xff999999u);
  EXPECT_NE(play.besidePixel, 0xff999999u);
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

}  // namespace
