// Frame times of the demo's hidden-object scene on the headless backend,
// beside the empty frame, in one run.
//
// Entries (each iteration one replay of 600 frames, 20 ms of game time each
// on the fake clock; the time of an iteration is its mean frame):
//   demo/empty_frame    the reference: the window manager with nothing to
//                       draw (a main script that makes no window)
//   demo/hidden_object  the demo's play script (tests/game/demo/
//                       playthrough.txt) is played untimed up to the writing
//                       desk, then its hidden-object part is replayed, finds
//                       and flights included, and each frame is timed
// A frame is the message pump and one pass of the main loop (update, draw,
// present). After the table it prints, for both, the mean and the 99th
// percentile of all timed frames, their ratio, and the most finds seen in the
// timed frames (the frames timed were the scene's).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "InputScript.h"
#include "bench/common/MedianRecorder.h"
#include "core/app/GameHooks.h"
#include "core/app/TMainLoop.h"
#include "core/app/TMainWindow.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/Log.h"
#include "core/foundation/Settings.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "game/session/GameStartup.h"
#include "game/items/TISpyWindow.h"
#include "platform/posix/test_api.h"
#include "platform/posix/test_clock.h"
#include "platform/win32.h"
#include "platform/win32/headless/test_api.h"
#include "tools/DeveloperTools.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFrames = 600;
constexpr int kFrameMs = 20;
// The script's time when the desk is entered: the press on its go-area.
constexpr int kDeskEntryMs = 12600;
constexpr unsigned kListSeed = 20261213;

std::string sFolder;
// The demo data and the folder the run started in (the engine moves into the
// game folder).
fs::path sAssets;
fs::path sStartFolder;
std::vector<demo_play::TScriptEvent> sEvents;
std::vector<double> sEmptyFrames;
std::vector<double> sDeskFrames;
// The most finds seen during the timed frames of the hidden-object replays:
// proof that the frames timed were the scene's.
int sFound = -1;

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh game folder with the demo data (a new player each time) and
// private user folders; the empty entry's main script makes no window.
void MakeGameFolder(bool empty) {
  char pattern[] = "/tmp/bench_demo_XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  sFolder = pattern;
  const fs::path game = fs::path(sFolder) / "game";
  fs::create_directories(game);
  fs::copy(sAssets, game / "assets", fs::copy_options::recursive);
  if (empty) {
    fs::remove(game / "assets/scripts/base/mainloop.lua");
    Write(game / "assets/scripts/base/mainloop.lua", "return function() while true do WaitForMessage() end end\n");
  }
  for (const char* folder : {"home", "tmp", "run"}) fs::create_directories(fs::path(sFolder) / folder);
  setenv("HOME", (sFolder + "/home").c_str(), 1);
  setenv("TMPDIR", (sFolder + "/tmp/").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (sFolder + "/run").c_str(), 1);
  setenv("ALSOFT_DRIVERS", "null", 0);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  platform_test::SetModuleFileName((game / "hollowmere").string());
}

// The finds so far in the hidden-object scene, -1 without it.
int FoundOnTheDesk() {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  VK50::TWindow* desk = manager != nullptr ? VK50::TWindow::FindChild(manager->GetScreen(), "ISpyDesk", -1) : nullptr;
  TISpyWindow* scene = TISpyWindow::Cast(desk);
  return scene != nullptr ? scene->GetFoundCount() : -1;
}

// One host from start to shutdown: `frames` timed frames after the script's
// events up to `from` ms were played untimed; the script's events go on
// through the timed part. Answers the frame times in seconds.
std::vector<double> ReplayHere(bool empty, int from) {
  MakeGameFolder(empty);
  headless::Reset();
  headless::SetScreen(1024, 768);
  platform_test::SetFakeClock(100000);
  VK50::ClearSettings();
  VK50::ResetFileSystem();
  RegisterDeveloperTools();
  VK50::SetGameHooks(GameHooks());
  VK50::LoadSettingsFile();
  SetEngineDefaults();
  auto* host = new VK50::TMainWindow(nullptr, "");
  std::vector<double> times;
  if (host->Create()) {
    const HWND hwnd = host->GetWindow();
    headless::FocusGained(hwnd);
    std::size_t next = 0;
    const int total = from / kFrameMs + kFrames;
    for (int pass = 0; pass < total; ++pass) {
      const int now = pass * kFrameMs;
      while (!empty && next < sEvents.size() && sEvents[next].time <= now) {
        crt_srand(kListSeed);
        demo_play::PostScriptEvent(hwnd, sEvents[next++]);
      }
      const auto start = Clock::now();
      headless::Pump();
      host->GetMainLoop()->Idle();
      if (now >= from) {
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (!empty) sFound = std::max(sFound, FoundOnTheDesk());
      }
      platform_test::AdvanceFakeClock(kFrameMs);
    }
  }
  host->Shutdown();
  delete host;
  VK50::CloseLogFile();
  platform_test::UseRealClock();
  return times;
}

// Each replay runs in a child process of its own: the game keeps
// process-wide state that a second host in the same process would inherit.
// The child sends its frame times and finds through a pipe.
std::vector<double> Replay(bool empty, int from) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::vector<double> times = ReplayHere(empty, from);
    fs::current_path(sStartFolder);
    fs::remove_all(sFolder);
    const std::size_t count = times.size();
    bool ok = write(fds[1], &count, sizeof count) == sizeof count && write(fds[1], &sFound, sizeof sFound) == sizeof sFound;
    for (double t : times) ok = ok && write(fds[1], &t, sizeof t) == sizeof t;
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  std::vector<double> times;
  std::size_t count = 0;
  int found = -1;
  if (read(fds[0], &count, sizeof count) == sizeof count && read(fds[0], &found, sizeof found) == sizeof found) {
    times.resize(count);
    std::size_t got = 0;
    char* bytes = reinterpret_cast<char*>(times.data());
    while (got < count * sizeof(double)) {
      const ssize_t n = read(fds[0], bytes + got, count * sizeof(double) - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    times.resize(got / sizeof(double));
  }
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  sFound = std::max(sFound, found);
  return times;
}

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

double Percentile99(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

void Frames(benchmark::State& state, bool empty, std::vector<double>& all) {
  for (auto _ : state) {
    const std::vector<double> times = Replay(empty, empty ? 0 : kDeskEntryMs);
    all.insert(all.end(), times.begin(), times.end());
    state.SetIterationTime(Mean(times));
  }
}

}  // namespace

int main(int argc, char** argv) {
  sStartFolder = fs::current_path();
  sAssets = fs::canonical("assets");
  std::ifstream script(HM_DEMO_SCRIPT, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
  std::string error;
  sEvents = demo_play::ParseInputScript(text, error);
  if (sEvents.empty()) {
    std::fprintf(stderr, "bench_demo: cannot read %s %s\n", HM_DEMO_SCRIPT, error.c_str());
    return 1;
  }
  benchmark::RegisterBenchmark("demo/empty_frame", [](benchmark::State& state) { Frames(state, true, sEmptyFrames); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RegisterBenchmark("demo/hidden_object",
                               [](benchmark::State& state) { Frames(state, false, sDeskFrames); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::Initialize(&argc, argv);
  MedianRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();

  const double emptyMean = Mean(sEmptyFrames) * 1000, emptyP99 = Percentile99(sEmptyFrames) * 1000;
  const double deskMean = Mean(sDeskFrames) * 1000, deskP99 = Percentile99(sDeskFrames) * 1000;
  std::printf("frames of %d: empty frame mean %.3f ms, 99th percentile %.3f ms; hidden-object scene mean %.3f ms, "
              "99th percentile %.3f ms (%.1fx and %.1fx the empty frame); %d finds in the timed frames\n",
              kFrames, emptyMean, emptyP99, deskMean, deskP99, emptyMean > 0 ? deskMean / emptyMean : 0.0,
              emptyP99 > 0 ? deskP99 / emptyP99 : 0.0, sFound);
  return 0;
}
