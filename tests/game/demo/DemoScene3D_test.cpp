// The demo's 3D scene played in the whole program: opened by its key (3)
// over the title screen, it shows the generated cube with its texture's four quarters where
// the item's matrices put them, and the page, started, swings to its finish
// rectangle; Escape closes the scene and a second Escape ends the program.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/common/EngineFixture.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/TTask.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "game/scene3d/TGameItem3D.h"
#include "game/scene3d/TWindow3D.h"
#include "game/scene3d/generator/DemoScene3D.h"
#include "platform/posix/test_clock.h"
#include "platform/win32.h"
#include "platform/win32/headless/test_api.h"
#include "game/session/GameStartup.h"
#include "tools/DeveloperTools.h"

using namespace VK50;

namespace {

// A point of the cube's front face (texture coordinates u, v) on the screen
// through the item's world, view and projection matrices.
TPoint OnScreen(const TGameItem3D& item, float u, float v) {
  const TMat4 m = TMat4::Multiply(TMat4::Multiply(item.GetWorldTransform(), item.GetViewMatrix()),
                                  item.GetProjectionMatrix());
  const TVec4 clip = m.Transform(TVec4(2 * u - 1, 1 - 2 * v, -1, 1));
  return TPoint{static_cast<int>(std::lround((clip.x / clip.w + 1) * 512)),
                static_cast<int>(std::lround((1 - clip.y / clip.w) * 384))};
}

struct TPlay {
  bool opened = false;
  bool arrived = false;
  bool leftScene = false;
  bool timedOut = false;
  std::uint32_t quarters[4] = {};
  std::uint32_t paper = 0, frame = 0, outside = 0;
};

// Presses 3 on the first pass and, once the scene is there, starts the
// page; every pass moves the fake clock 20 ms. Once the page has arrived it reads the presented
// picture and presses Escape twice. A flow that never gets there closes the
// window after a bound only a real hang reaches.
class TPlayScene : public TTask {
 public:
  explicit TPlayScene(TPlay& play) : mPlay(play) {}
  bool Run() override {
    HWND hwnd = TMainWindow::GetInstance()->GetWindow();
    TWindow* screen = TWindowManager::Get()->GetScreen();
    ++mPasses;
    if (mPasses == 1) {
      headless::Keystroke(hwnd, '3');
    } else if (!mPlay.opened) {
      mPage = TWindow3D::Cast(TWindow::FindChild(screen, "demo_page", -1));
      mCube = TGameItem3D::Cast(TWindow::FindChild(screen, "demo_cube", -1));
      mPlay.opened = mPage != nullptr && mCube != nullptr;
      mOpenedAt = mPasses;
      // Until the game's quad functions start it from the scene.
      if (mPage != nullptr && !mPage->IsPlaying()) mPage->StartAnimation();
    } else if (!mPlay.arrived && !mPage->IsPlaying() && mPasses > mOpenedAt + 2) {
      // One more frame draws the finish.
      if (++mFramesAfter == 2) Look(hwnd);
    } else if (mPlay.arrived && !mPlay.leftScene && TWindow::FindChild(screen, "demo_page", -1) == nullptr) {
      mPlay.leftScene = true;
      headless::Keystroke(hwnd, VK_ESCAPE);
    }
    if (mPasses == 3000) {
      mPlay.timedOut = true;
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
    }
    platform_test::AdvanceFakeClock(20);
    return true;
  }

 private:
  void Look(HWND hwnd) {
    mPlay.arrived = true;
    const headless::Frame& frame = headless::LastFrame();
    if (frame.width != 1024 || frame.height != 768) return;
    auto at = [&](TPoint p) { return frame.pixels[static_cast<std::size_t>(p.y) * 1024 + p.x]; };
    const float centres[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
    for (int q = 0; q < 4; ++q) mPlay.quarters[q] = at(OnScreen(*mCube, centres[q][0], centres[q][1]));
    mPlay.paper = at({760, 320});
    mPlay.frame = at({606, 320});
    mPlay.outside = at({940, 320});
    headless::Keystroke(hwnd, VK_ESCAPE);
  }

  TPlay& mPlay;
  TWindow3D* mPage = nullptr;
  TGameItem3D* mCube = nullptr;
  int mPasses = 0;
  int mFramesAfter = 0;
  int mOpenedAt = 0;
};

class DemoScene3DTest : public EngineTest {
 protected:
  DemoScene3DTest() : EngineTest(GameHooks()) { RegisterDeveloperTools(); }

  void SetUp() override {
    EngineTest::SetUp();
    CopyDemoAssets();
  }
};

TEST_F(DemoScene3DTest, TheCubeShowsItsTextureAndThePageSwingsToItsFinish) {
  TPlay play;
  RecordEvents([&play](const TInputEvent& event) {
    if (event.type == 12 && event.code == 1) TApplication::GetPlatform()->AddTask(new TPlayScene(play));
    return event.type != 0;
  });
  headless::SetScreen(1024, 768);
  char commandLine[] = "";
  EXPECT_EQ(RunProgram(commandLine), 0);
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  ASSERT_TRUE(play.opened) << log;
  ASSERT_TRUE(play.arrived) << log;
  EXPECT_FALSE(play.timedOut) << log;
  EXPECT_TRUE(play.leftScene);
  // Exact: point-filtered texels well inside each quarter of the front face.
  for (int q = 0; q < 4; ++q)
    EXPECT_EQ(play.quarters[q], demo_scene3d::kCubeQuarters[q]) << "quarter " << q << std::hex << " " << play.quarters[q];
  // The page at its finish, 600..920 x 120..520: paper inside its frame.
  EXPECT_EQ(play.paper, demo_scene3d::kPagePaper) << std::hex << play.paper;
  EXPECT_EQ(play.frame, demo_scene3d::kPageFrame) << std::hex << play.frame;
  EXPECT_NE(play.outside, demo_scene3d::kPagePaper);
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

}  // namespace
