// The whole program with the game's real start on the demo's own data: the
// loading screen's script builds its backdrop, the main script's title
// screen appears with the game's widgets, and Escape (the hidden cancel
// button) ends the program.
#include <gmock/gmock.h>

#include <filesystem>

#include "EngineFixture.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/TTask.h"
#include "core/gui/TLoadingScreen.h"
#include "core/gui/TWindowManager.h"
#include "platform/win32.h"
#include "platform/win32/headless/test_api.h"

using namespace VK50;
namespace fs = std::filesystem;

namespace {

struct TSeen {
  bool backdrop = false;
  std::string titleClass;
  std::string leaveClass;
  int passes = 0;
  bool escapeIgnored = false;
};

// Looks on the first pass and presses Escape; should the program still run
// many passes later, it closes the window so that the test ends.
class PressEscapeOnFirstFrame : public TTask {
 public:
  explicit PressEscapeOnFirstFrame(TSeen& seen) : mSeen(seen) {}
  bool Run() override {
    HWND hwnd = TMainWindow::GetInstance()->GetWindow();
    if (mSeen.passes++ == 0) {
      TLoadingScreen* loading = TLoadingScreen::GetExisting();
      mSeen.backdrop = loading != nullptr && TWindow::FindChild(loading, "loadingbackdrop", 1) != nullptr;
      TWindow* screen = TWindowManager::Get()->GetScreen();
      if (TWindow* title = TWindow::FindChild(screen, "title", -1)) mSeen.titleClass = title->GetClassName().Data();
      if (TWindow* leave = TWindow::FindChild(screen, "leave", -1)) mSeen.leaveClass = leave->GetClassName().Data();
      headless::Keystroke(hwnd, VK_ESCAPE);
    } else if (mSeen.passes == 200) {
      mSeen.escapeIgnored = true;
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
    }
    return true;
  }

 private:
  TSeen& mSeen;
};

class GameDemoTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fs::remove_all(Path("game/assets"));
    fs::copy(fs::canonical("assets"), Path("game/assets"), fs::copy_options::recursive);
  }
};

TEST_F(GameDemoTest, TheGameStartsTheTitleScreenAndEscapeEndsIt) {
  TSeen seen;
  RecordEvents([&seen](const TInputEvent& event) {
    if (event.type == 12 && event.code == 1) TApplication::GetPlatform()->AddTask(new PressEscapeOnFirstFrame(seen));
    return event.type != 0;
  });
  char commandLine[] = "";
  EXPECT_EQ(WinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL), 0);
  EXPECT_FALSE(seen.escapeIgnored) << ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_TRUE(seen.backdrop);
  EXPECT_EQ(seen.titleClass, "TExText");
  EXPECT_EQ(seen.leaveClass, "TExButton");
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  EXPECT_EQ(log.find("#####"), std::string::npos) << log;
}

}  // namespace
