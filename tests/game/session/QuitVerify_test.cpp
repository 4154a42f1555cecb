// The close box on the demo's own data: the quit-verify dialog appears and
// the program keeps running; "No" (Escape) closes the dialog, "Yes" (Enter)
// ends the program.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "tests/common/EngineFixture.h"
#include "core/app/TApplication.h"
#include "core/app/TMainWindow.h"
#include "core/app/TPlatform.h"
#include "core/foundation/TTask.h"
#include "core/gui/TWindowManager.h"
#include "platform/win32.h"
#include "platform/win32/headless/test_api.h"
#include "game/session/GameStartup.h"
#include "tools/DeveloperTools.h"

using namespace VK50;

namespace {

// Closes the window, answers No, closes it again and answers Yes, noting
// what the top window is after each step. A flow that never ends is ended
// after a pass limit, and noted.
class TCloseTwice : public TTask {
 public:
  explicit TCloseTwice(std::vector<std::string>& seen) : mSeen(seen) {}
  bool Run() override {
    HWND hwnd = TMainWindow::GetInstance()->GetWindow();
    ++mPasses;
    if (mPasses == 1) {
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
    } else if (mPasses == 5) {
      Note();
      headless::Keystroke(hwnd, VK_ESCAPE);
    } else if (mPasses == 10) {
      Note();
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
      PostMessageW(hwnd, WM_CLOSE, 0, 0);  // a second close while asking changes nothing
    } else if (mPasses == 15) {
      Note();
      headless::Keystroke(hwnd, VK_RETURN);
    } else if (mPasses == 400) {
      mSeen.push_back("still running");
      PostQuitMessage(0);
    }
    return true;
  }

 private:
  void Note() {
    TWindow* top = TWindowManager::Get()->GetTopWindow();
    std::string text = top != nullptr ? top->GetName().Data() : "<none>";
    if (top != nullptr && TWindow::FindChild(top, "quityes", -1) && TWindow::FindChild(top, "quitno", -1)) {
      text += " with yes and no";
    }
    mSeen.push_back(text);
  }
  std::vector<std::string>& mSeen;
  int mPasses = 0;
};

class QuitVerifyTest : public EngineTest {
 protected:
  QuitVerifyTest() : EngineTest(GameHooks()) { RegisterDeveloperTools(); }

  void SetUp() override {
    EngineTest::SetUp();
    CopyDemoAssets();
  }
};

TEST_F(QuitVerifyTest, TheCloseBoxAsksAndOnlyYesEndsTheProgram) {
  std::vector<std::string> seen;
  bool started = false;
  RecordEvents([&](const TInputEvent& event) {
    if (event.type == 12 && event.code == 1 && !started) {
      started = true;
      TApplication::GetPlatform()->AddTask(new TCloseTwice(seen));
    }
    return true;  // the game's own answer: the host never closes by itself
  });
  char commandLine[] = "";
  EXPECT_EQ(RunProgram(commandLine), 0);
  EXPECT_THAT(seen, ::testing::ElementsAre("quitverify with yes and no", "_screen_", "quitverify with yes and no"))
      << ReadFile(UserFolder() + "/logfile.txt");
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

}  // namespace
