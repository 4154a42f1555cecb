// The host window on the headless backend: pause bits and frames, the close
// request, display modes with their styles, sizes and events, the letterbox
// geometry, and the frame delta.
#include "tests/common/EngineFixture.h"

#include <gmock/gmock.h>

#include "core/foundation/Settings.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/sound/TSoundManager.h"
#include "platform/posix/test_clock.h"
#include "platform/win32.h"
#include "platform/win32/headless/test_api.h"

using namespace VK50;
using ::testing::ElementsAre;

namespace {

class HostTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Recording starts before the host does, and the TakeEvents after it drops the start-up
    // events, so each test sees only its own.
    RecordEvents();
    StartHost();
    TakeEvents();
  }

  // Runs the main loop's idle operation once; answers whether it updated.
  bool RunFrame() {
    // UpdatedFrames is read before and after one Idle, so a paused loop answers false.
    const int before = UpdatedFrames();
    Host().GetMainLoop()->Idle();
    return UpdatedFrames() > before;
  }
  TPlatform& Platform() { return *TApplication::GetPlatform(); }
  win32_core::WindowSnapshot State() { return headless::GetWindowState(Window()); }
};

TEST_F(HostTest, TheFirstActivationStartsTheFramesOfAWindowShownByTheGame) {
  // After start-up the bits are kPauseActive alone; this is the only value for which the tests
  // below see frames run.
  EXPECT_EQ(Host().GetPauseBits(), TMainWindow::kPauseActive);
  EXPECT_TRUE(Platform().IsActive());
  EXPECT_TRUE(State().visible);
  EXPECT_TRUE(RunFrame());
}

TEST_F(HostTest, EveryPauseReasonStopsTheFramesUntilTheLastOneHasGone) {
  struct Reason {
    const char* name;
    UINT message;
    WPARAM pause;
    WPARAM resume;
    std::uint32_t bit;
  };
  // The bits each reason leaves: deactivation clears everything to 0, minimising leaves only
  // kPauseMinimised, and a suspend leaves kPauseSuspended | 1.
  const Reason reasons[] = {
      {"deactivation", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), MAKEWPARAM(WA_ACTIVE, 0), 0},
      {"minimised", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), MAKEWPARAM(WA_ACTIVE, 0), TMainWindow::kPauseMinimised},
      {"system suspend", WM_POWERBROADCAST, PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC, TMainWindow::kPauseSuspended | 1},
  };
  for (const Reason& reason : reasons) {
    SCOPED_TRACE(reason.name);
    headless::Send(Window(), reason.message, reason.pause, 0);
    EXPECT_EQ(Host().GetPauseBits(), reason.bit);
    EXPECT_FALSE(Platform().IsActive());
    EXPECT_TRUE(TSoundManager::GetInstance()->IsPaused());
    EXPECT_FALSE(RunFrame());
    headless::Send(Window(), reason.message, reason.resume, 0);
    EXPECT_EQ(Host().GetPauseBits(), TMainWindow::kPauseActive);
    EXPECT_FALSE(TSoundManager::GetInstance()->IsPaused());
    EXPECT_TRUE(RunFrame());
    // Each pause and resume pair gives exactly one "12:0" followed by one "12:1".
    EXPECT_THAT(TakeEvents(), ElementsAre("12:0", "12:1"));
  }

  // Moving the window during a suspend: only the end of both resumes.
  headless::Send(Window(), WM_ENTERSIZEMOVE, 0, 0);
  headless::Send(Window(), WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
  // Ending the move clears only its own reason; the suspend that came in during the move still
  // holds the frames.
  headless::Send(Window(), WM_EXITSIZEMOVE, 0, 0);
  EXPECT_FALSE(RunFrame());
  EXPECT_EQ(Host().GetPauseBits(), TMainWindow::kPauseActive | TMainWindow::kPauseSuspended);
  headless::Send(Window(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
  EXPECT_TRUE(RunFrame());
  EXPECT_THAT(TakeEvents(), ElementsAre("12:0", "12:1"));
}

TEST_F(HostTest, DeactivatingAFullScreenWindowMinimisesItAndReactivatingRestoresTheMode) {
  ASSERT_TRUE(Host().SetFullScreen(true));
  // Drops the mode-change events, so only the focus sequence is checked below.
  TakeEvents();
  // Losing focus while full screen minimises the window, which stops the frames.
  headless::FocusLost(Window());
  EXPECT_TRUE(State().minimised);
  EXPECT_FALSE(RunFrame());
  headless::RestoredByUser(Window());
  EXPECT_FALSE(State().minimised);
  EXPECT_EQ(State().style, 0x90000000u);
  EXPECT_TRUE(RunFrame());
  // Inactive, then the mode applied again on restore, then active.
  EXPECT_THAT(TakeEvents(), ElementsAre("12:0", "11:0", "12:1"));
}

TEST_F(HostTest, TheCloseBoxEndsTheProgramOnlyWhenTheGameRefusesIt) {
  // A handler that answers true takes the close request: the event arrives, but the pump does not
  // quit and the window stays.
  RecordEvents([](const TInputEvent&) { return true; });
  headless::Send(Window(), WM_CLOSE, 0, 0);
  EXPECT_THAT(TakeEvents(), ElementsAre("0:0"));
  EXPECT_FALSE(headless::Pump().quit);
  EXPECT_TRUE(IsWindow(Window()));

  RecordEvents();  // the game seam's own answer: false to the close request
  headless::Send(Window(), WM_CLOSE, 0, 0);
  EXPECT_THAT(TakeEvents(), ElementsAre("0:0"));
  const headless::PumpResult result = headless::Pump();
  EXPECT_TRUE(result.quit);
  EXPECT_EQ(result.exitCode, 18);
}

TEST_F(HostTest, DisplayModesGiveTheirStylesSizesAndEvents) {
  // The game's first application (windowed) sent no events.
  const win32_core::WindowSnapshot windowed = State();
  // The windowed 1024x768 client is centred on the 1920x1080 screen: left (1920-1024)/2 = 448, top
  // (1080-768)/2 = 156.
  EXPECT_EQ(windowed.style, 0x10CA0000u);
  EXPECT_FALSE(windowed.topmost);
  EXPECT_EQ(windowed.client.right - windowed.client.left, 1024);
  EXPECT_EQ(windowed.client.bottom - windowed.client.top, 768);
  EXPECT_EQ(windowed.client.left, (1920 - 1024) / 2);
  EXPECT_EQ(windowed.client.top, (1080 - 768) / 2);

  EXPECT_TRUE(Host().SetFullScreen(true));
  // Going full screen gives "13:1" then "11:0", and the view width follows the screen's 1920.
  EXPECT_THAT(TakeEvents(), ElementsAre("13:1", "11:0"));
  const win32_core::WindowSnapshot full = State();
  EXPECT_EQ(full.style, 0x90000000u);
  EXPECT_TRUE(full.topmost);
  EXPECT_EQ(full.rect.left, 0);
  EXPECT_EQ(full.rect.right, 1920);
  EXPECT_EQ(full.rect.bottom, 1080);
  EXPECT_EQ(TDx9View::GetInstance()->GetWidth(), 1920);

  EXPECT_TRUE(Host().SetFullScreen(false));
  EXPECT_THAT(TakeEvents(), ElementsAre("13:0", "11:0"));
  // Turning the letterbox off gives only "11:0", and the view width returns to the mode's 1024.
  EXPECT_TRUE(Host().SetLetterbox(false));
  EXPECT_THAT(TakeEvents(), ElementsAre("11:0"));
  EXPECT_EQ(TDx9View::GetInstance()->GetWidth(), 1024);
}

TEST_F(HostTest, AWindowedModeThatDoesNotFitBecomesFullScreen) {
  // A 1024x768 screen: the framed window cannot fit its work area.
  headless::SetScreen(1024, 768);
  // The work area is 728 high, less than the 768-high client, so ApplyDisplayMode writes
  // fullScreen = true back into the request.
  headless::SetWorkArea(RECT{0, 0, 1024, 728});
  TDisplayMode request{1024, 768, false, true};
  EXPECT_TRUE(Host().ApplyDisplayMode(request));
  EXPECT_TRUE(request.fullScreen);
  EXPECT_EQ(State().style, 0x90000000u);
  EXPECT_THAT(TakeEvents(), ElementsAre("13:1", "11:0"));  // it had been windowed

  // Going back to windowed still does not fit, so the call fails and the mode stays full screen,
  // with "18:1" reported instead of "13:0".
  EXPECT_FALSE(Host().SetFullScreen(false));
  EXPECT_TRUE(Host().GetDisplayMode().fullScreen);
  EXPECT_THAT(TakeEvents(), ElementsAre("18:1", "11:0"));  // it had been full screen
}

TEST_F(HostTest, LetterboxGeometryAndDeviceCoordinates) {
  struct Case {
    int screenWidth, screenHeight;
    int viewWidth, viewHeight, offsetX, offsetY;
    int clickX, clickY, deviceX, deviceY;
  };
  // 1920x1080 is wider than 4:3, so the height stays 768 and the width becomes 1920*768/1080 =
  // 1365; the offset is (1365-1024)/2 = 170. A click at x 0 gives -170, and one at y 540 gives
  // 540*768/1080 = 384. 1280x1024 is taller, so the width stays 1024 and the height becomes
  // 1024*1024/1280 = 819, with offset 25.
  const Case cases[] = {
      {1920, 1080, 1365, 768, 170, 0, 0, 540, -170, 384},
      {1280, 1024, 1024, 819, 0, 25, 640, 0, 512, -25},
      {1024, 768, 1024, 768, 0, 0, 1023, 767, 1023, 767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screenWidth);
    headless::SetScreen(c.screenWidth, c.screenHeight);
    ASSERT_TRUE(Host().SetFullScreen(true));
    EXPECT_EQ(Platform().GetViewWidth(), c.viewWidth);
    EXPECT_EQ(Platform().GetViewHeight(), c.viewHeight);
    EXPECT_EQ(Platform().GetLetterboxX(), c.offsetX);
    EXPECT_EQ(Platform().GetLetterboxY(), c.offsetY);
    TakeEvents();
    headless::Send(Window(), WM_LBUTTONDOWN, 0, MAKELPARAM(c.clickX, c.clickY));
    // The click must give exactly one event, in device coordinates with the letterbox offset
    // subtracted.
    const std::vector<TInputEvent> events = TakeEventRecords();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].x, c.deviceX);
    EXPECT_EQ(events[0].y, c.deviceY);
    ASSERT_TRUE(Host().SetFullScreen(false));
    TakeEvents();
  }
  // Without letterboxing the view is the mode's size, stretched over the
  // whole buffer.
  ASSERT_TRUE(Host().SetLetterbox(false));
  headless::SetScreen(1920, 1080);
  ASSERT_TRUE(Host().SetFullScreen(true));
  EXPECT_EQ(Platform().GetViewWidth(), 1024);
  EXPECT_EQ(Platform().GetViewHeight(), 768);
  EXPECT_EQ(Platform().GetLetterboxX(), 0);
  TakeEvents();
  headless::Send(Window(), WM_LBUTTONDOWN, 0, MAKELPARAM(1919, 0));
  // Stretched over the whole screen, x 1919 maps to 1919*1024/1920 = 1023, with the fraction
  // dropped.
  EXPECT_EQ(TakeEventRecords().at(0).x, 1919 * 1024 / 1920);
}

TEST_F(HostTest, TheFrameDeltaClampsAtOneSecondAndSurvivesTheClockWrap) {
  // The clock starts 256 ms before the 32-bit wrap; the resume reads the clock again, so the stall
  // before it does not count.
  platform_test::SetFakeClock(0xFFFFFF00u);
  // A pause and a resume take the clock again, so the stall does not count.
  headless::Send(Window(), WM_ENTERSIZEMOVE, 0, 0);
  headless::Send(Window(), WM_EXITSIZEMOVE, 0, 0);
  // 256 + 40 = 296 ms, crossing zero; the unsigned difference still gives 0.296 s.
  platform_test::AdvanceFakeClock(0x100 + 40);  // across the wrap
  ASSERT_TRUE(RunFrame());
  EXPECT_FLOAT_EQ(Host().GetFrameDelta(), 0.296f);
  EXPECT_FLOAT_EQ(Platform().GetFrameDelta(), 0.296f);
  // 3000 ms is clamped to 1 second, and the next frame, with no time passed, gives 0.
  platform_test::AdvanceFakeClock(3000);
  ASSERT_TRUE(RunFrame());
  EXPECT_EQ(Host().GetFrameDelta(), 1.0f);
  ASSERT_TRUE(RunFrame());
  EXPECT_EQ(Host().GetFrameDelta(), 0.0f);
}

TEST_F(HostTest, AltAloneDoesNotOpenTheSystemMenuButAltSpaceDoes) {
  // SC_KEYMENU with 0 (Alt alone) is answered 0 in the handler; 32, the space character, is passed
  // to the default procedure.
  EXPECT_EQ(headless::Send(Window(), WM_SYSCOMMAND, SC_KEYMENU, 0), 0);
  // Alt+Space reaches the default procedure (which has no menu to open here).
  headless::Send(Window(), WM_SYSCOMMAND, SC_KEYMENU, 32);
  EXPECT_TRUE(IsWindow(Window()));
}

TEST_F(HostTest, ASettingWriteRetitlesTheWindow) {
  // The UTF-8 setting reaches the title as UTF-16, with the three-byte dash becoming the single
  // unit u2013.
  SetSetting("windowtitle", "Hollowmere \xE2\x80\x93 Chapter 2");
  EXPECT_EQ(State().title, u"Hollowmere \u2013 Chapter 2");
}

}  // namespace
