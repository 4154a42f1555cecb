// A fixture that runs the engine's start-up on the headless backend inside a
// throw-away game folder: "<dir>/game/hollowmere" is the executable beside
// its "assets/settings.xml", HOME, TMPDIR and XDG_RUNTIME_DIR point inside
// <dir> (so the user folder, the registry file and the instance lock are
// private to the test), the clock is fake, and every start-up, frame and
// shutdown step is recorded. Everything is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/app/GameHooks.h"
#include "core/app/TPlatform.h"
#include "core/app/TMainWindow.h"
#include "core/foundation/TTask.h"
#include "tests/common/GameStandIns.h"

// A frame task of a whole-program test: on its first pass it runs `look`,
// then presses Escape. Should the program still run many passes later, it
// sets `escapeIgnored` and closes the window, so that a broken flow fails
// instead of hanging.
class TPressEscapeOnFirstFrame : public VK50::TTask {
 public:
  TPressEscapeOnFirstFrame(std::function<void()> look, bool& escapeIgnored)
      : mLook(std::move(look)), mEscapeIgnored(escapeIgnored) {}
  bool Run() override;

 private:
  std::function<void()> mLook;
  bool& mEscapeIgnored;
  int mPasses = 0;
};

// The game under test is the hooks struct given at construction: the shell's
// recording stand-ins unless a fixture hands in the game's own.
class EngineTest : public ::testing::Test {
 protected:
  explicit EngineTest(VK50::TGameHooks game = StandInHooks());

  void SetUp() override;
  void TearDown() override;

  // Settings file, settings defaults, then the host's Create.
  void StartHost(const char* commandLine = "");
  // The whole process through the shell's entry, with the hooks under test;
  // answers its exit code.
  int RunProgram(const char* commandLine);
  void StopHost();
  VK50::TMainWindow& Host() { return *mHost; }
  HWND Window() const { return mHost->GetWindow(); }

  // Events reaching the game's hook; the answer function decides (default:
  // refuse the close request only, as the game seam does).
  void RecordEvents(std::function<bool(const VK50::TInputEvent&)> answer = nullptr);
  // "type:code" of each event since the last call, e.g. "7:65".
  std::vector<std::string> TakeEvents();
  std::vector<VK50::TInputEvent> TakeEventRecords();
  // Frames that updated since the start.
  int UpdatedFrames() const;

  std::string Path(const std::string& relative) const { return mDir + "/" + relative; }
  static void WriteFile(const std::string& path, const std::string& bytes);
  static std::string ReadFile(const std::string& path);
  std::string UserFolder() const { return Path("home/.local/share/Lanternworks/Hollowmere"); }
  // Copies the project's demo data (the tests run beside a link to it) into
  // the game folder.
  void CopyDemoAssets() const;

  std::vector<std::string> mSteps;
  std::vector<VK50::TInputEvent> mEvents;

 private:
  // The hooks under test, with the event recorder in front of the event hook.
  VK50::TGameHooks Hooks();
  void SetEnv(const char* name, const std::string& value);
  void UnsetEnv(const char* name);

  VK50::TGameHooks mGame;
  std::function<bool(const VK50::TInputEvent&)> mRecorder;
  std::string mDir;
  std::string mSavedFolder;
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> mSavedEnv;
  VK50::TMainWindow* mHost = nullptr;
};
