// What exists at the program's entry before start-up, in which state, and
// what the exit leaves alone: each process-wide object is a constant or is
// made on first use, and no exit destructor logs or writes. Both tests run
// the program's part in a process of its own (a child), so the reads see the
// state at entry however many tests ran before.
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>

#include "tests/common/ChildTest.h"
#include "tests/common/EngineFixture.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/Log.h"
#include "core/foundation/Packages.h"
#include "core/foundation/Settings.h"
#include "core/foundation/TGameState.h"
#include "core/foundation/TMersenneTwister.h"
#include "core/foundation/TTask.h"
#include "core/render/TDraw2d.h"
#include "core/script/TScript.h"
#include "game/session/TGame.h"
#include "game/base/TGameTimer.h"
#include "game/fx/THintAnimation.h"
#include "platform/win32.h"
#include "game/session/GameStartup.h"
#include "tools/DeveloperTools.h"

using namespace VK50;

namespace {

TEST(StaticInitialisationTest, EachProcessWideObjectIsInItsEntryState) {
  if (!child_test::InChild()) {
    EXPECT_EQ(child_test::RunInChild("StaticInitialisationTest.EachProcessWideObjectIsInItsEntryState"), "");
    return;
  }
  // The hint generator: seeded by array from its four fixed words.
  TMersenneTwister reference;
  reference.SeedByArray(THintAnimation::kSeedWords, 4);
  EXPECT_EQ(THintAnimation::Random().Next(), reference.Next());
  // The game-timer list, the game pointer and its clock.
  EXPECT_EQ(TGameTimer::GetRegisteredCount(), 0);
  EXPECT_EQ(TGame::Get(), nullptr);
  EXPECT_EQ(GetGameClock(), nullptr);
  // The 2D drawer, the default module path, the log's held text.
  EXPECT_EQ(TDraw2d::GetInstance().GetScale(), 1.0f);
  EXPECT_EQ(GetDefaultPackagePath(), TString("?.lua;scripts/?.lua;../?.lua;../../?.lua"));
  EXPECT_EQ(GetPendingLogText(), "");
  // The settings map, the asset-name table, the mounted packages and the
  // folder roots are empty; the game state is not made before the platform.
  EXPECT_EQ(GetSetting("gamename", "<absent>"), TString("<absent>"));
  TString name;
  EXPECT_FALSE(FindNextAsset("", name, true));
  TString package;
  EXPECT_FALSE(GetPackagePath(0, &package));
  EXPECT_EQ(ResolvePath("user:x.txt", false), TString());
  EXPECT_EQ(TGameState::Instance(), nullptr);
}

// Posts the close request on the first frame, which ends the program.
class CloseOnFirstFrame : public TTask {
 public:
  bool Run() override {
    PostMessageW(TMainWindow::GetInstance()->GetWindow(), WM_CLOSE, 0, 0);
    return false;
  }
};

constexpr char kMarker[] = "<<WinMain returned>>";

class ProcessExitTest : public EngineTest {
 protected:
  ProcessExitTest() : EngineTest(GameHooks()) { RegisterDeveloperTools(); }
};

// The program runs in a new process of this test program (a fork of this
// one would carry the threads and objects of the tests before it), which
// writes its standard error and the log as WinMain returned into this
// test's folder, then exits through every exit destructor and handler.
TEST_F(ProcessExitTest, AProcessWritesAndLogsNothingAfterWinMainReturns) {
  if (const char* folder = std::getenv("PROCESS_EXIT_FOLDER")) {
    if (std::freopen((std::string(folder) + "/stderr.txt").c_str(), "w", stderr) == nullptr) std::_Exit(3);
    setenv("GAME_DEBUG_OUTPUT", "1", 1);
    SetGameEventHook([](const TInputEvent& event) {
      if (event.type == 12 && event.code == 1) TApplication::GetPlatform()->AddTask(new CloseOnFirstFrame);
      return event.type != 0;
    });
    char commandLine[] = "";
    const int code = RunProgram(commandLine);
    WriteFile(std::string(folder) + "/log-at-return.txt", ReadFile(UserFolder() + "/logfile.txt"));
    WriteFile(std::string(folder) + "/child-folder.txt", Path(""));
    std::fputs(kMarker, stderr);
    std::fflush(stderr);
    std::exit(code == 0 ? 0 : 4);
  }
  child_test::TestChild child("ProcessExitTest.AProcessWritesAndLogsNothingAfterWinMainReturns",
                              {"PROCESS_EXIT_FOLDER=" + Path("")});
  ASSERT_TRUE(child.Wait());
  const int status = child.Status();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string text = ReadFile(Path("stderr.txt"));
  const std::size_t marker = text.find(kMarker);
  ASSERT_NE(marker, std::string::npos) << text;
  EXPECT_EQ(text.substr(marker + sizeof kMarker - 1), "") << "written after WinMain returned";
  const std::string logAtReturn = ReadFile(Path("log-at-return.txt"));
  EXPECT_NE(logAtReturn, "<none>");
  // The child's own folder: its exit left it behind.
  const std::string childFolder = ReadFile(Path("child-folder.txt"));
  ASSERT_EQ(childFolder.rfind("/tmp/engine_test_", 0), 0u) << childFolder;
  EXPECT_EQ(ReadFile(childFolder + "home/.local/share/Lanternworks/Hollowmere/logfile.txt"), logAtReturn);
  std::filesystem::remove_all(childFolder);
}

}  // namespace
