// A whole-program play of the demo from an input script, for play tests of
// their own: the script's events are posted on the frame passes they fall
// due (20 ms of fake-clock time a pass), each "look" takes the read-back
// picture and calls the test's probe, and a flow that never ends is closed
// long after the last event. A test may hand its saved game to a second
// process of the same test program, which continues from it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/EngineFixture.h"
#include "tests/common/ExpectedImage.h"
#include "game/session/GameStartup.h"
#include "tools/DeveloperTools.h"

namespace demo_play {

// Script time of one frame pass.
constexpr int kPlayPassMs = 20;

struct TPlayRun {
  std::map<std::string, TPicture> pictures;
  bool timedOut = false;
  bool badScript = false;
  std::string scriptError;
};

// The running program's window of that name, anywhere on the screen; null
// when there is none.
VK50::TWindow* Find(const char* name);

// The text of the running program's text window of that name, or "" when
// there is none.
std::string WindowText(const char* name);

// Whether the running game's achievement of that id is won (false when the
// game has no such achievement).
bool AchievementWon(const char* id);

class DemoPlayTest : public EngineTest {
 protected:
  DemoPlayTest() : EngineTest(GameHooks()) { RegisterDeveloperTools(); }

  void SetUp() override;

  // Runs the whole program on the script (a file of this folder). `look`
  // runs at each checkpoint with its name, `pass` after every frame pass
  // with the script time; either may be empty. Answers the exit code.
  int Play(const std::string& scriptFile, TPlayRun& run, std::function<void(const std::string&)> look,
           std::function<void(int)> pass = nullptr);
  // The same with the script's text itself, for scripts a test makes.
  int PlayText(const std::string& script, TPlayRun& run, std::function<void(const std::string&)> look,
               std::function<void(int)> pass = nullptr);

  // The picture taken at the checkpoint against this folder's expected one.
  void ExpectPicture(const TPlayRun& run, const std::string& name, const TTolerance& tolerance);
  // No Lua error, no broken data and no label without its string in the log.
  void ExpectCleanLog();

  // Runs the test `testName` ("Suite.Name") of this program in a second
  // process that sees `env` ("NAME=value" entries) on top of this one's
  // environment, the saved game's home folder as HM_DEMO_SAVED_HOME; true
  // when that test ran there and passed (a skip or a name that matches no
  // test is a failure, told in the message).
  ::testing::AssertionResult RunSecondProcess(const std::string& testName, std::vector<std::string> env);
  // In the second process: the first process's home folder copied in; false
  // (the test should skip) when this process was not started that way.
  bool TakeSavedHome();
};

}  // namespace demo_play
