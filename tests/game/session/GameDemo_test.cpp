// The whole program with the game's real start on the demo's own data: the
// loading screen's script builds its backdrop, the main script's title
// screen appears with the game's widgets, and Escape (the hidden cancel
// button) ends the program; the front end is played by keys.
#include <gmock/gmock.h>

#include <filesystem>

#include "tests/common/EngineFixture.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/TTask.h"
#include "core/gui/TLoadingScreen.h"
#include "core/gui/TText.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "game/base/TSettings.h"
#include "platform/posix/test_clock.h"
#include "platform/win32.h"
#include "platform/win32/headless/test_api.h"
#include "game/session/GameStartup.h"
#include "tools/DeveloperTools.h"

using namespace VK50;

namespace {

struct TSeen {
  bool backdrop = false;
  std::string titleClass;
  std::string leaveClass;
  bool escapeIgnored = false;
};

// Looks at the loading screen and the title screen's widgets on the first
// frame.
void Look(TSeen& seen) {
  TLoadingScreen* loading = TLoadingScreen::GetExisting();
  seen.backdrop = loading != nullptr && TWindow::FindChild(loading, "loadingbackdrop", 1) != nullptr;
  TWindow* screen = TWindowManager::Get()->GetScreen();
  if (TWindow* title = TWindow::FindChild(screen, "title", -1)) seen.titleClass = title->GetClassName().Data();
  if (TWindow* leave = TWindow::FindChild(screen, "leave", -1)) seen.leaveClass = leave->GetClassName().Data();
}

class GameDemoTest : public EngineTest {
 protected:
  GameDemoTest() : EngineTest(GameHooks()) { RegisterDeveloperTools(); }

  void SetUp() override {
    EngineTest::SetUp();
    CopyDemoAssets();
  }
};

TEST_F(GameDemoTest, TheGameStartsTheTitleScreenAndEscapeEndsIt) {
  TSeen seen;
  RecordEvents([&seen](const TInputEvent& event) {
    if (event.type == 12 && event.code == 1)
      TApplication::GetPlatform()->AddTask(new TPressEscapeOnFirstFrame([&seen] { Look(seen); }, seen.escapeIgnored));
    return event.type != 0;
  });
  char commandLine[] = "";
  EXPECT_EQ(RunProgram(commandLine), 0);
  EXPECT_FALSE(seen.escapeIgnored) << ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_TRUE(seen.backdrop);
  EXPECT_EQ(seen.titleClass, "TExText");
  EXPECT_EQ(seen.leaveClass, "TExButton");
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  EXPECT_EQ(log.find("#####"), std::string::npos) << log;
}

}  // namespace

namespace {

// The front end played by keys on the demo's data: P opens the player
// choice, N makes a player, Enter takes it (the main menu then welcomes the
// new player), O opens the options and Escape closes them, C runs the
// credits until a pass has ended and Escape closes them, I plays the intro
// movie to its end, and Escape ends the program. A flow that stalls is
// closed after a pass limit.
class TPlayFrontEnd : public TTask {
 public:
  struct TSeen {
    std::string choiceClass;
    std::string menuClass;
    std::string welcome;
    std::string optionsClass;
    std::string creditsClass;
    std::string movieClass;
    int creditsPasses = 0;
    bool stalled = false;
  };
  explicit TPlayFrontEnd(TSeen& seen) : mSeen(seen) {}

  bool Run() override {
    HWND hwnd = TMainWindow::GetInstance()->GetWindow();
    TWindow* screen = TWindowManager::Get()->GetScreen();
    auto find = [screen](const char* name) { return TWindow::FindChild(screen, name, -1); };
    if (++mPasses == 3000) {
      mSeen.stalled = true;
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
      return true;
    }
    switch (mStep) {
      case 0:
        if (TWindow* menu = find("mainmenu")) mSeen.menuClass = menu->GetClassName().Data();
        headless::Keystroke(hwnd, 'P');
        mStep = 1;
        break;
      case 1:
        if (TWindow* choice = find("chooseplayer")) {
          mSeen.choiceClass = choice->GetClassName().Data();
          headless::Keystroke(hwnd, 'N');
          mStep = 2;
        }
        break;
      case 2:
        if (TSettings::Get()->GetUserCount() == 1) {
          headless::Keystroke(hwnd, VK_RETURN);
          mStep = 3;
        }
        break;
      case 3:
        if (find("chooseplayer") == nullptr) {
          if (TText* welcome = CastToText(find("welcome"))) mSeen.welcome = welcome->GetText().Data();
          headless::Keystroke(hwnd, 'O');
          mStep = 31;
        }
        break;
      case 31:
        if (TWindow* options = find("optionsdialog")) {
          mSeen.optionsClass = options->GetClassName().Data();
          headless::Keystroke(hwnd, VK_ESCAPE);
          mStep = 32;
        }
        break;
      case 32:
        if (find("optionsdialog") == nullptr) {
          headless::Keystroke(hwnd, 'C');
          mStep = 4;
        }
        break;
      case 4:
        if (TWindow* credits = find("credits")) {
          mSeen.creditsClass = credits->GetClassName().Data();
          // The credits scroll on their own timer: let time pass.
          platform_test::AdvanceFakeClock(100);
          mSeen.creditsPasses = static_cast<int>(TWindowManager::Get()->GetScript()->GetGlobalNumber("gCreditsPasses"));
          if (mSeen.creditsPasses >= 1) {
            headless::Keystroke(hwnd, VK_ESCAPE);
            mStep = 5;
          }
        }
        break;
      case 5:
        if (find("credits") == nullptr) {
          headless::Keystroke(hwnd, 'I');
          mStep = 6;
        }
        break;
      case 6:
        // The intro plays to its end and closes itself.
        if (TWindow* movie = find("intromovie")) {
          mSeen.movieClass = movie->GetClassName().Data();
          platform_test::AdvanceFakeClock(100);
        } else if (!mSeen.movieClass.empty() && find("introscreen") == nullptr) {
          headless::Keystroke(hwnd, VK_ESCAPE);
          mStep = 7;
        }
        break;
      default:
        break;
    }
    return true;
  }

 private:
  TSeen& mSeen;
  int mStep = 0;
  int mPasses = 0;
};

TEST_F(GameDemoTest, ThePlayerChoiceTheMainMenuOptionsCreditsAndIntroPlayByKeys) {
  TPlayFrontEnd::TSeen seen;
  RecordEvents([&seen](const TInputEvent& event) {
    if (event.type == 12 && event.code == 1) TApplication::GetPlatform()->AddTask(new TPlayFrontEnd(seen));
    return event.type != 0;
  });
  char commandLine[] = "";
  EXPECT_EQ(RunProgram(commandLine), 0);
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_FALSE(seen.stalled) << log;
  EXPECT_EQ(seen.menuClass, "TMainMenu");
  EXPECT_EQ(seen.choiceClass, "TChoosePlayer");
  // A brand-new player has no game to come back to.
  EXPECT_EQ(seen.welcome, "Welcome, Lantern bearer 1.");
  EXPECT_EQ(seen.optionsClass, "TOptions");
  EXPECT_EQ(seen.creditsClass, "TCredits");
  EXPECT_GE(seen.creditsPasses, 1);
  EXPECT_EQ(seen.movieClass, "TTheoraMovieWindow");
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  EXPECT_EQ(log.find("#####"), std::string::npos) << log;
}

}  // namespace
