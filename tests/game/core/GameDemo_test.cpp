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
