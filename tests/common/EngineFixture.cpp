/*
 * Gives each test a private temporary game folder, environment and engine state, then drives
 * either the host window or the whole program through the shell entry with the hooks under test.
 * SetUp makes the folder and a minimal settings file, points HOME, TMPDIR and XDG_RUNTIME_DIR
 * inside it, fakes the module path and clock and resets global engine state; TearDown undoes each
 * of these. Hooks() wraps the game's event hook so that a recorder installed by RecordEvents sees
 * each event first. StartHost and RunProgram are meant to be called between SetUp and TearDown,
 * which stops any host still running.
 */
#include "tests/common/EngineFixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/foundation/Settings.h"
#include "core/app/StepRecorder.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/Log.h"
#include "platform/posix/test_api.h"
#include "platform/posix/test_clock.h"
#include "platform/win32/headless/test_api.h"

namespace fs = std::filesystem;
using namespace VK50;

EngineTest::EngineTest(TGameHooks game) : mGame(std::move(game)) {}

// mkdtemp replaces the XXXXXX in place, so after the call the array holds the created folder's
// path; ASSERT_NE returns from SetUp when creation fails.
void EngineTest::SetUp() {
  char pattern[] = "/tmp/engine_test_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  mDir = pattern;
  // Tests may change the working directory, so TearDown returns to this one.
  mSavedFolder = fs::current_path();
  fs::create_directories(Path("home"));
  fs::create_directories(Path("tmp"));
  fs::create_directories(Path("run"));
  // The settings file that StartHost's LoadSettingsFile reads, under game/assets beside the fake
  // module path set below.
  WriteFile(Path("game/assets/settings.xml"),
            "<settings><gamenamece>Hollowmere</gamenamece><windowtitle>Hollowmere</windowtitle>"
            "<publisher>Lanternworks</publisher><encryptionkey>abcdefghIJKL</encryptionkey></settings>");
  SetEnv("HOME", Path("home"));
  SetEnv("TMPDIR", Path("tmp") + "/");
  SetEnv("XDG_RUNTIME_DIR", Path("run"));
  // With these unset, folders derived from them fall back to HOME, which now lies inside the test
  // folder; each earlier value is saved for TearDown.
  UnsetEnv("XDG_DATA_HOME");
  UnsetEnv("XDG_CONFIG_HOME");
  UnsetEnv("XDG_DESKTOP_DIR");
  UnsetEnv("XDG_DOCUMENTS_DIR");
  platform_test::SetModuleFileName(Path("game/hollowmere"));
  platform_test::SetFakeClock(100000);
  headless::Reset();
  ClearSettings();
  // Reset so that settings and file-system state from an earlier test in this process do not leak
  // into this one.
  ResetFileSystem();
  // The program's log starts empty, as in a new process: lines earlier tests
  // of this process logged are not the program's.
  CloseLogFile();
  // Every recorded step lands in mSteps, which UpdatedFrames counts.
  SetStepRecorder(&mSteps);
}

// The host stops first, while the recorder and hooks are still installed, so its shutdown steps
// are still recorded. The environment is restored in reverse: after SetEnv("HOME", a) then
// SetEnv("HOME", b), the entries hold the original value and then a, so HOME goes back to a and
// finally to the original.
void EngineTest::TearDown() {
  StopHost();
  SetStepRecorder(nullptr);
  mRecorder = nullptr;
  SetGameHooks({});
  CloseLogFile();
  ClearSettings();
  ResetFileSystem();
  headless::Reset();
  platform_test::UseRealClock();
  platform_test::UseRealModuleFileName();
  platform_test::RecordShellCalls(false);
  platform_test::CaptureDebugOutput(false);
  fs::current_path(mSavedFolder);
  for (auto it = mSavedEnv.rbegin(); it != mSavedEnv.rend(); ++it) {
    if (it->second.first) {
      setenv(it->first.c_str(), it->second.second.c_str(), 1);
    } else {
      unsetenv(it->first.c_str());
    }
  }
  fs::remove_all(mDir);
}

void EngineTest::SetEnv(const char* name, const std::string& value) {
  const char* old = std::getenv(name);
  // The old value is copied into a std::string before setenv, which may invalidate the pointer
  // getenv returned; the bool tells TearDown whether the variable existed at all.
  mSavedEnv.push_back({name, {old != nullptr, old != nullptr ? old : ""}});
  setenv(name, value.c_str(), 1);
}

void EngineTest::UnsetEnv(const char* name) {
  const char* old = std::getenv(name);
  mSavedEnv.push_back({name, {old != nullptr, old != nullptr ? old : ""}});
  unsetenv(name);
}

// Hooks are installed before the settings load and the defaults hook runs, so the defaults hook
// can read values from the settings file. If Create fails, ASSERT_TRUE returns but mHost stays
// set, so TearDown's StopHost still shuts it down.
void EngineTest::StartHost(const char* commandLine) {
  SetGameHooks(Hooks());
  LoadSettingsFile();
  CallGameDefaults();
  mHost = new TMainWindow(nullptr, commandLine);
  ASSERT_TRUE(mHost->Create());
}

int EngineTest::RunProgram(const char* commandLine) { return RunShell(Hooks(), nullptr, commandLine); }

TGameHooks EngineTest::Hooks() {
  TGameHooks hooks = mGame;
  // Captures this, so TearDown clears the installed hooks before the fixture goes away. Without a
  // recorder the game's own answer is used, or type != 0 when the game has no event hook. With a
  // recorder, the recorder's answer wins; the game's hook still sees the event, but its answer is
  // dropped.
  hooks.onAppMessage = [this](TInputEvent& event) {
    if (!mRecorder) return mGame.onAppMessage ? mGame.onAppMessage(event) : event.type != 0;
    const bool answer = mRecorder(event);
    if (mGame.onAppMessage) mGame.onAppMessage(event);
    return answer;
  };
  return hooks;
}

void EngineTest::StopHost() {
  // The null check makes a second call, such as the one in TearDown after a test stopped the host
  // itself, do nothing.
  if (mHost == nullptr) return;
  mHost->Shutdown();
  delete mHost;
  mHost = nullptr;
}

void EngineTest::RecordEvents(std::function<bool(const TInputEvent&)> answer) {
  mRecorder = [this, answer](const TInputEvent& event) {
    mEvents.push_back(event);
    // A null answer function falls back to type != 0, refusing only events of type 0.
    return answer ? answer(event) : event.type != 0;
  };
}

std::vector<std::string> EngineTest::TakeEvents() {
  std::vector<std::string> texts;
  // An event of type 7 with code 65 gives "7:65"; clearing mEvents means the next call sees only
  // later events.
  for (const TInputEvent& event : mEvents) texts.push_back(std::to_string(event.type) + ":" + std::to_string(event.code));
  mEvents.clear();
  return texts;
}

// std::exchange hands out the recorded events and leaves mEvents empty.
std::vector<TInputEvent> EngineTest::TakeEventRecords() { return std::exchange(mEvents, {}); }

int EngineTest::UpdatedFrames() const {
  int frames = 0;
  // The comparison adds 1 for each recorded "TWindowManager::Update" step and 0 for any other.
  for (const std::string& step : mSteps) frames += step == "TWindowManager::Update";
  return frames;
}

void EngineTest::WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  // The stream is a temporary that is flushed and closed at the end of the statement; a failed
  // write is not reported.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string EngineTest::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<none>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void EngineTest::CopyDemoAssets() const {
  // canonical resolves "assets" against the current directory to its real path and throws if it
  // does not exist. The copy then replaces game/assets wholesale, including the settings file
  // SetUp wrote.
  const fs::path assets = fs::canonical("assets");
  fs::remove_all(Path("game/assets"));
  fs::copy(assets, Path("game/assets"), fs::copy_options::recursive);
}

bool TPressEscapeOnFirstFrame::Run() {
  HWND hwnd = TMainWindow::GetInstance()->GetWindow();
  // The post-increment makes the first call take this branch. On the second call mPasses becomes
  // 2, so the close branch runs on the 200th call; every call answers true.
  if (mPasses++ == 0) {
    mLook();
    headless::Keystroke(hwnd, VK_ESCAPE);
  } else if (mPasses == 200) {
    mEscapeIgnored = true;
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
  return true;
}
