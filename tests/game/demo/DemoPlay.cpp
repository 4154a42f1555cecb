#include "DemoPlay.h"

#include <cstdlib>
#include <filesystem>

#include "InputScript.h"
#include "ScriptReplay.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/gui/TText.h"
#include "core/gui/TWindowManager.h"
#include "game/achievements/TAchievementsManager.h"
#include "platform/win32.h"
#include "platform/win32/headless/test_api.h"
#include "tests/common/ChildTest.h"

namespace demo_play {

namespace {

// The hidden-object list is drawn from the C runtime's generator: reseeded
// before every posted event, so what an event draws does not depend on how
// often it was drawn before.
constexpr unsigned kListSeed = 20261213;

}  // namespace

VK50::TWindow* Find(const char* name) {
  VK50::TWindowManager* windows = VK50::TWindowManager::Get();
  return windows != nullptr ? VK50::TWindow::FindChild(windows->GetScreen(), name, -1) : nullptr;
}

std::string WindowText(const char* name) {
  VK50::TText* text = VK50::CastToText(Find(name));
  return text != nullptr ? text->GetText().Data() : "";
}

bool AchievementWon(const char* id) {
  TAchievementsManager* manager = TAchievementsManager::Get();
  TAchievement* achievement = manager != nullptr ? manager->Find(id) : nullptr;
  return achievement != nullptr && achievement->IsCompleted();
}

void DemoPlayTest::SetUp() {
  EngineTest::SetUp();
  CopyDemoAssets();
}

int DemoPlayTest::Play(const std::string& scriptFile, TPlayRun& run, std::function<void(const std::string&)> look,
                       std::function<void(int)> pass) {
  const int code = PlayText(ReadTextFile(std::string(HM_DEMO_TEST_DIR) + "/" + scriptFile), run, look, pass);
  if (run.badScript) run.scriptError = scriptFile + ": " + run.scriptError;
  return code;
}

int DemoPlayTest::PlayText(const std::string& script, TPlayRun& run, std::function<void(const std::string&)> look,
                           std::function<void(int)> pass) {
  std::string error;
  std::vector<TScriptEvent> events = ParseInputScript(script, error);
  if (!error.empty() || events.empty()) {
    run.badScript = true;
    run.scriptError = error.empty() ? "the script holds no events" : error;
    return -1;
  }
  RecordEvents([&run, events, look, pass](const VK50::TInputEvent& event) {
    if (event.type == 12 && event.code == 1)
      VK50::TApplication::GetPlatform()->AddTask(new TScriptReplay(
          events,
          [&run, look](const std::string& name) {
            const headless::Frame& frame = headless::LastFrame();
            if (frame.width == 1024 && frame.height == 768)
              run.pictures[name] = Shrink(frame.pixels, frame.width, frame.height);
            if (look) look(name);
          },
          run.timedOut, [] { crt_srand(kListSeed); }, pass));
    // The script's close requests are the game's to answer; the close that
    // ends a flow which never ends is the host's.
    return event.type != 0 || !run.timedOut;
  });
  headless::SetScreen(1024, 768);
  char commandLine[] = "";
  return RunProgram(commandLine);
}

void DemoPlayTest::ExpectPicture(const TPlayRun& run, const std::string& name, const TTolerance& tolerance) {
  const auto found = run.pictures.find(name);
  ASSERT_NE(found, run.pictures.end()) << "no picture at " << name;
  const std::string mismatch =
      CompareWithExpected(std::string(HM_DEMO_TEST_DIR) + "/expected", name, found->second, tolerance);
  EXPECT_TRUE(mismatch.empty()) << mismatch;
}

void DemoPlayTest::ExpectCleanLog() {
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  // A label without its string shows as its key in capitals.
  for (const char* bad : {"ERROR", "Lua error", "stack traceback", "attempt to", "Missing string"})
    EXPECT_EQ(log.find(bad), std::string::npos) << bad << " in the log:\n" << log;
}

::testing::AssertionResult DemoPlayTest::RunSecondProcess(const std::string& testName, std::vector<std::string> env) {
  env.push_back("HM_DEMO_SAVED_HOME=" + Path("home"));
  const std::string verdict = child_test::RunTest(testName, env);
  if (!verdict.empty()) return ::testing::AssertionFailure() << "second process: " << verdict;
  return ::testing::AssertionSuccess();
}

bool DemoPlayTest::TakeSavedHome() {
  const char* savedHome = std::getenv("HM_DEMO_SAVED_HOME");
  if (savedHome == nullptr) return false;
  std::filesystem::copy(savedHome, Path("home"),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  return true;
}

}  // namespace demo_play

namespace {

// Every play runs the whole program in this process, and the program keeps
// process-wide state (its singletons, the scripts' globals, the C runtime's
// generator) that no test can put back: several tests selected at once run
// one a process.
::testing::Environment* const gOneTestAProcess = ::testing::AddGlobalTestEnvironment(new child_test::OneTestAProcess);

}  // namespace
