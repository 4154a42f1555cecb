// The whole process on the headless backend: WinMain's start-up to the first
// frame, the close request, and shutdown, with the order of every step; the
// second instance, and a second game on the same player data; a start-up that
// fails.
#include "tests/common/EngineFixture.h"

#include <gmock/gmock.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "tests/common/GameStandIns.h"
#include "tests/common/ChildTest.h"
#include "core/foundation/Settings.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/TTask.h"
#include "platform/posix/test_api.h"
#include "platform/win32.h"
#include "platform/win32/headless/test_api.h"

using namespace VK50;
using ::testing::ElementsAre;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// On its first run: notes what the running program shows, then closes the
// window as a click on the close box does.
class CloseOnFirstFrame : public TTask {
 public:
  explicit CloseOnFirstFrame(std::map<std::string, std::string>& seen) : mSeen(seen) {}
  bool Run() override {
    for (const char* key : {"downloadurl", "stringtest", "memorymax", "virtualvram", "gamename", "version",
                            "computerid", "cheatmode", "qvgamemodename2", "qvgamemedalname1", "vsync"}) {
      mSeen[key] = GetSetting(key, "<absent>").Data();
    }
    HWND hwnd = TMainWindow::GetInstance()->GetWindow();
    mSeen["title"] = std::string(WideToUtf8(headless::GetWindowState(hwnd).title.c_str()).Data());
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return false;
  }

 private:
  std::map<std::string, std::string>& mSeen;
};

TEST_F(EngineTest, StartUpToTheFirstFrameAndShutdownInOrder) {
  std::map<std::string, std::string> seen;
  RecordEvents([&seen](const TInputEvent& event) {
    if (event.type == 12 && event.code == 1) TApplication::GetPlatform()->AddTask(new CloseOnFirstFrame(seen));
    return event.type != 0;
  });
  char commandLine[] = "-url=http://a.example/x more --stringtest";
  EXPECT_EQ(RunProgram(commandLine), 0);

  EXPECT_THAT(mSteps,
              ElementsAre(
                  // Process start and host creation.
                  "SetEngineDefaults", "timeBeginPeriod", "RegisterClassExW", "CreateWindowExW", "TDx9View::Init",
                  // Core objects, with the application initialisation inside.
                  "TWindowManager", "TStringTable", "TAssetManager", "TPlatform", "TApplication",
                  "TWindowScript", "TWindowManager::RegisterBindings", "SetFolderRoots", "PostSettings query",
                  "InitFileSystem", "TStringTable::Load strings.xml", "TFontManager::ScanFontDirectory",
                  "OpenLogFile", "TOggDataSourceBuilder::Register", "TLoader", "TSoundManager",
                  "TTextEditService",
                  // The game's start, which applies the display settings.
                  "GameInit -url=http://a.example/x more --stringtest", "TSoundContoller",
                  "RegisterPlatformGameFunctions", "TRenderer",
                  "TWindowManager::SetScreen", "lua: kDeviceWidth = 1024; kDeviceHeight = 768",
                  "TRenderer::SetOption initcache=1", "TRenderer::SetOption width=1024",
                  "TRenderer::SetOption height=768", "TRenderer::ResetClipStack", "TTextDrawContext",
                  "scripts/base/mainloop.lua", "TFastMainLoop::Activate", "CreateOlvexLib",
                  // The first frame, which closes the window.
                  "TWindowManager::Update", "TWindowManager::Render",
                  // Host shutdown, then the engine teardown inside it.
                  "TMainWindow::Shutdown", "~TOlvexLib", "~TTextEditService", "~TLoadingScreen",
                  "TSoundContoller::Destroy", "~TPlayerSettings", "~TApplication", "TInkingEffect::FreeEdgeBuffers",
                  "~TWindowScript", "~TWindowManager", "~TTextDrawContext", "TLoader::Stop", "~TRenderer",
                  "~TSoundManager", "~TStringTable", "~TAssetManager", "~TPlatform", "PostSettings issue",
                  "~TDx9View", "timeEndPeriod", "DestroyWindow", "CloseHandle mutex"));

  const std::map<std::string, std::string> expected = {
      {"downloadurl", "http://a.example/x"}, {"stringtest", "1"}, {"memorymax", "536870912"},
      {"virtualvram", "54525952"}, {"gamename", "Hollowmere"}, {"version", "0.1.0"}, {"computerid", ""},
      {"cheatmode", "0"}, {"qvgamemodename2", "velvork-skeleton_gamemode2"},
      {"qvgamemedalname1", "velvork-skeleton_medal1"}, {"vsync", "1"}, {"title", "Hollowmere"}};
  EXPECT_EQ(seen, expected);
  // The activation, then the close request that the game refused.
  EXPECT_THAT(TakeEvents(), ElementsAre("12:1", "0:0"));

  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_EQ(log.rfind("Hollowmere, version 0.1.0.\r\n", 0), 0u) << log;
  const headless::Frame& frame = headless::LastFrame();
  EXPECT_GE(frame.presents, 2);  // the mode's black frame and the first frame
  ASSERT_EQ(frame.width, 1024);
  ASSERT_EQ(frame.height, 768);
  for (std::uint32_t pixel : frame.pixels) ASSERT_EQ(pixel, 0xff000000u);
  EXPECT_EQ(FindWindowW(TMainWindow::kClassName, nullptr), nullptr);
  EXPECT_EQ(TApplication::GetInstance(), nullptr);
  EXPECT_EQ(GetSetting("gamename", "<absent>"), TString("<absent>"));  // the map is cleared
}

TEST_F(EngineTest, ASettingsFileCannotKeepMemoryMaxOrVirtualVram) {
  WriteFile(Path("game/assets/settings.xml"),
            "<s><gamenamece>Hollowmere</gamenamece><memorymax>1</memorymax><virtualvram>2</virtualvram></s>");
  StartHost("-url=");
  EXPECT_EQ(GetSetting("memorymax", ""), TString("536870912"));
  EXPECT_EQ(GetSetting("virtualvram", ""), TString("54525952"));
  EXPECT_EQ(GetSetting("downloadurl", "<absent>"), TString(""));
  EXPECT_EQ(GetSetting("stringtest", "<absent>"), TString("<absent>"));
}

TEST_F(EngineTest, StringFilesOfTheUserAndCommonFoldersAreMergedAndFirstPeekRegistersItsHandler) {
  WriteFile(Path("game/assets/settings.xml"),
            "<s><gamenamece>Hollowmere</gamenamece><publisher>Lanternworks</publisher><firstpeek>1</firstpeek></s>");
  WriteFile(Path("game/assets/strings.xml"), "<x/>");
  WriteFile(UserFolder() + "/strings_de.xml", "<x/>");
  WriteFile(UserFolder() + "/mystrings.xml", "<x/>");  // "string" not at the start
  WriteFile(UserFolder() + "/stringlist.txt", "x");    // no ".xml"
  WriteFile(Path("home/.local/share/common/Lanternworks/Hollowmere/string2.xml"), "<x/>");
  StartHost();
  std::vector<std::string> strings;
  for (const std::string& step : mSteps) {
    if (step.rfind("TStringTable::", 0) == 0 || step.rfind("RegisterGameStateHandler", 0) == 0) strings.push_back(step);
  }
  EXPECT_THAT(strings, ElementsAre("RegisterGameStateHandler TFirstPeekHandler", "TStringTable::Load strings.xml",
                                   "TStringTable::ParseXml user:strings_de.xml",
                                   "TStringTable::ParseXml common:string2.xml"));
}

TEST_F(EngineTest, ASecondInstanceRaisesTheFirstAndExitsWithoutALogLine) {
  headless::SimulateOtherInstance(TMainWindow::kClassName, true);
  platform_test::CaptureDebugOutput(true);
  char commandLine[] = "";
  EXPECT_EQ(RunProgram(commandLine), 0);
  const headless::SimulatedInstance other = headless::GetOtherInstance();
  EXPECT_THAT(other.calls, ElementsAre("FindWindowW", "SetForegroundWindow", "IsIconic", "ShowWindow 9"));
  EXPECT_TRUE(platform_test::TakeDebugOutput().empty());
  EXPECT_THAT(mSteps, ElementsAre("SetEngineDefaults"));
  EXPECT_FALSE(std::filesystem::exists(UserFolder() + "/logfile.txt"));
}

// Another game holds the player data (its instance guard in another runtime
// folder does not see this one): this game says so in a message and on
// stderr, and ends before its window with a failing status, leaving the
// other game's log and saves alone.
TEST_F(EngineTest, ASecondGameOnTheSamePlayerDataSaysSoAndEnds) {
  WriteFile(UserFolder() + "/logfile.txt", "the other game's log\r\n");
  child_test::LockHolder other(UserFolder(), child_test::LockHolder::kFolder);
  ASSERT_TRUE(other.Holding());
  // Should the game start after all, it closes at its first frame.
  std::map<std::string, std::string> seen;
  RecordEvents([&seen](const TInputEvent& event) {
    if (event.type == 12 && event.code == 1) TApplication::GetPlatform()->AddTask(new CloseOnFirstFrame(seen));
    return event.type != 0;
  });
  ::testing::internal::CaptureStderr();
  headless::ClearBackendCalls();
  char commandLine[] = "";
  EXPECT_EQ(RunProgram(commandLine), 1);
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  const std::string said = "Another copy of the game is running with the player data in " + UserFolder();
  EXPECT_THAT(stderrText, HasSubstr(said));
  EXPECT_THAT(headless::BackendCalls(), Contains(AllOf(StartsWith("Message "), HasSubstr(said))));
  EXPECT_THAT(mSteps, ElementsAre("SetEngineDefaults"));
  EXPECT_EQ(ReadFile(UserFolder() + "/logfile.txt"), "the other game's log\r\n");

  // Once the other game has ended, this one runs.
  other.Release();
  EXPECT_EQ(RunProgram(commandLine), 0);
  EXPECT_THAT(mSteps, ::testing::Contains("TWindowManager::Update"));
}

// The platform's folder-lock settings of a test, put back at its end.
struct FolderLocksMissing {
  explicit FolderLocksMissing(bool recordLocksToo) {
    platform_test::SetFolderFlockMissing(true);
    platform_test::SetRecordLocksMissing(recordLocksToo);
  }
  ~FolderLocksMissing() {
    platform_test::SetFolderFlockMissing(false);
    platform_test::SetRecordLocksMissing(false);
  }
};

// Without flock on the player data, a stray object at the lock file's name
// does not turn the guard off: the first game (another process here) moves it
// aside and holds the lock file, and a second game says so and ends.
TEST_F(EngineTest, AStrayObjectAtTheLockFileNameLetsNoSecondGameIn) {
  const FolderLocksMissing noFlock(false);
  WriteFile(UserFolder() + "/logfile.txt", "the other game's log\r\n");
  const std::string name = UserFolder() + "/game.lock";
  const std::string victim = Path("victim.txt");
  WriteFile(victim, "the player's file");
  const std::pair<const char*, std::function<void()>> strays[] = {
      {"link", [&] { std::filesystem::create_symlink(victim, name); }},
      {"dangling link", [&] { std::filesystem::create_symlink(Path("missing"), name); }},
      {"folder", [&] { std::filesystem::create_directory(name); }},
      {"FIFO", [&] { mkfifo(name.c_str(), 0600); }},
  };
  char commandLine[] = "";
  for (const auto& [what, make] : strays) {
    SCOPED_TRACE(what);
    for (const char* suffix : {"", ".bad"}) std::filesystem::remove_all(name + suffix);
    make();
    child_test::LockHolder first(UserFolder(), child_test::LockHolder::kFolderLock);
    ASSERT_TRUE(first.Holding());
    ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(name)));
    ::testing::internal::CaptureStderr();
    headless::ClearBackendCalls();
    mSteps.clear();
    EXPECT_EQ(RunProgram(commandLine), 1);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Another copy of the game is running"));
    EXPECT_THAT(headless::BackendCalls(), Contains(StartsWith("Message ")));
    EXPECT_THAT(mSteps, ElementsAre("SetEngineDefaults"));
  }
  EXPECT_EQ(ReadFile(victim), "the player's file");
  EXPECT_FALSE(std::filesystem::exists(Path("missing")));
  EXPECT_EQ(ReadFile(UserFolder() + "/logfile.txt"), "the other game's log\r\n");

  // Alone, the game moves the stray object aside itself, runs, and its log
  // says where the object went.
  for (const char* suffix : {"", ".bad"}) std::filesystem::remove_all(name + suffix);
  std::filesystem::create_symlink(victim, name);
  std::map<std::string, std::string> seen;
  RecordEvents([&seen](const TInputEvent& event) {
    if (event.type == 12 && event.code == 1) TApplication::GetPlatform()->AddTask(new CloseOnFirstFrame(seen));
    return event.type != 0;
  });
  EXPECT_EQ(RunProgram(commandLine), 0);
  EXPECT_THAT(ReadFile(UserFolder() + "/logfile.txt"), HasSubstr("it was moved aside to " + name + ".bad"));
  EXPECT_TRUE(std::filesystem::is_symlink(name + ".bad"));
  EXPECT_EQ(ReadFile(victim), "the player's file");
}

// Where no lock at all can be had, the game tells the player before play (a
// message before its window), not only the log, and then runs.
TEST_F(EngineTest, WithNoLockAtAllThePlayerIsToldBeforePlay) {
  const FolderLocksMissing noLocks(true);
  std::map<std::string, std::string> seen;
  RecordEvents([&seen](const TInputEvent& event) {
    if (event.type == 12 && event.code == 1) TApplication::GetPlatform()->AddTask(new CloseOnFirstFrame(seen));
    return event.type != 0;
  });
  headless::ClearBackendCalls();
  char commandLine[] = "";
  EXPECT_EQ(RunProgram(commandLine), 0);
  const std::vector<std::string>& calls = headless::BackendCalls();
  const auto message = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
    return call.rfind("Message ", 0) == 0 && call.find("cannot be locked") != std::string::npos;
  });
  const auto window = std::find_if(calls.begin(), calls.end(),
                                   [](const std::string& call) { return call.rfind("Create ", 0) == 0; });
  ASSERT_NE(message, calls.end());
  EXPECT_LT(message, window);
  EXPECT_THAT(ReadFile(UserFolder() + "/logfile.txt"), HasSubstr("cannot be locked"));
}

TEST_F(EngineTest, AFailedStartUpExitsNonZeroWithTheHeldLinesOnStderrAndInTheLog) {
  // A class of that name already exists, so the host's registration fails.
  WNDCLASSEXW taken{};
  taken.cbSize = sizeof taken;
  taken.lpfnWndProc = DefWindowProcW;
  taken.lpszClassName = TMainWindow::kClassName;
  ASSERT_NE(RegisterClassExW(&taken), 0);

  ::testing::internal::CaptureStderr();
  char commandLine[] = "";
  const int code = RunProgram(commandLine);
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  UnregisterClassW(TMainWindow::kClassName, nullptr);

  EXPECT_NE(code, 0);
  EXPECT_THAT(stderrText, HasSubstr("[TMainWindow::Create] Unable to register the window class"));
  EXPECT_THAT(stderrText, HasSubstr("Start-up failed"));
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_THAT(log, HasSubstr("[TMainWindow::Create] Unable to register the window class\r\n"));
  EXPECT_THAT(log, HasSubstr("Start-up failed"));
  EXPECT_THAT(mSteps, ::testing::Contains("timeEndPeriod"));
}

TEST_F(EngineTest, AGameStartThatFailsEndsTheLoopAtItsFirstPass) {
  FailNextGameInit();
  char commandLine[] = "";
  EXPECT_EQ(RunProgram(commandLine), 0);
  EXPECT_EQ(UpdatedFrames(), 0);
  EXPECT_THAT(mSteps, ::testing::Contains("~TApplication"));
  EXPECT_EQ(mSteps.back(), "CloseHandle mutex");
}

// A stop signal whose game part cannot keep the progress (the saves fail)
// ends the program the normal way, with a failing status.
class StopTest : public EngineTest {
 protected:
  StopTest() : EngineTest(LosingStop()) {}
  static TGameHooks LosingStop() {
    TGameHooks hooks = StandInHooks();
    hooks.stop = [] { return false; };
    return hooks;
  }
};

TEST_F(StopTest, AStopThatLosesTheProgressEndsWithAFailingStatus) {
  bool raised = false;
  RecordEvents([&raised](const TInputEvent& event) {
    // One request: a second within seconds would end the process at once.
    if (event.type == 12 && event.code == 1 && !raised) {
      raised = true;
      raise(SIGTERM);
    }
    return event.type != 0;
  });
  char commandLine[] = "";
  EXPECT_EQ(RunProgram(commandLine), 1);
  EXPECT_TRUE(raised);
  EXPECT_THAT(mSteps, Contains("CloseHandle mutex")) << "not the normal way";
}

}  // namespace
