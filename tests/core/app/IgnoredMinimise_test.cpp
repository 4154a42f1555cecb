// A full-screen host whose minimise request the window system ignores (the
// headless backend only records it, as an X server without a window manager
// does): the window stays on the screen, and the focus or an exposure coming
// back resumes the frames and the sound.
#include "tests/common/EngineFixture.h"

#include <gmock/gmock.h>

#include <functional>

#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/sound/TSoundManager.h"
#include "platform/win32.h"
#include "platform/win32/headless/test_api.h"

using namespace VK50;
using ::testing::Contains;
using ::testing::ElementsAre;

namespace {

class IgnoredMinimiseTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RecordEvents([](const TInputEvent&) { return true; });
    StartHost();
    ASSERT_TRUE(Host().SetFullScreen(true));
    TakeEvents();
  }

  bool RunFrame() {
    const int before = UpdatedFrames();
    Host().GetMainLoop()->Idle();
    return UpdatedFrames() > before;
  }
};

TEST_F(IgnoredMinimiseTest, TheFocusOrAnExposureComingBackResumesTheGame) {
  struct Return {
    const char* name;
    std::function<void(HWND)> action;
  };
  const Return returns[] = {
      {"focus", [](HWND h) { headless::FocusGained(h); }},
      {"exposure", [](HWND h) { headless::Exposed(h); }},
  };
  for (const Return& back : returns) {
    SCOPED_TRACE(back.name);
    headless::ClearBackendCalls();
    headless::FocusLost(Window());
    // The game asked to be minimised and paused; nothing minimised it.
    EXPECT_THAT(headless::BackendCalls(), Contains("Minimise"));
    EXPECT_FALSE(RunFrame());
    EXPECT_TRUE(TSoundManager::GetInstance()->IsPaused());

    back.action(Window());
    EXPECT_FALSE(headless::GetWindowState(Window()).minimised);
    EXPECT_TRUE(headless::GetWindowState(Window()).foreground);
    EXPECT_EQ(Host().GetPauseBits(), TMainWindow::kPauseActive);
    EXPECT_TRUE(TApplication::GetPlatform()->IsActive());
    EXPECT_FALSE(TSoundManager::GetInstance()->IsPaused());
    EXPECT_TRUE(RunFrame());
    // Paused, the full-screen mode applied again as on a restore, resumed.
    EXPECT_THAT(TakeEvents(), ElementsAre("12:0", "11:0", "12:1"));
  }
}

TEST_F(IgnoredMinimiseTest, AnExposureWhileFocusedAndShownChangesNothing) {
  headless::Exposed(Window());
  headless::FocusGained(Window());
  EXPECT_EQ(Host().GetPauseBits(), TMainWindow::kPauseActive);
  EXPECT_TRUE(RunFrame());
  EXPECT_TRUE(TakeEvents().empty());
}

}  // namespace
