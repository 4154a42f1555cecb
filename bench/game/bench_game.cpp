// The program's start-up to its first frame on the headless backend, in one
// run: the engine's start-up (the host window's creation without the game's
// start), the game's start (GameInit, whose main script creates the game
// window, "GameWindow") and the first frame. Each iteration starts the whole
// host on a copy of the demo data with that main script, draws one frame
// and shuts the host down; GameInit is timed through a linker wrap.
//
// Entries: "startup/engine" (the reference), "startup/game" and
// "startup/firstframe", each the manual time of its part of the same kind
// of iteration. After the table it prints the three medians, GameInit's
// share of the engine start-up, and the sum against the goal of a first
// frame within 300 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/app/GameHooks.h"
#include "core/app/TMainLoop.h"
#include "core/app/TMainWindow.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/Log.h"
#include "core/foundation/Settings.h"
#include "game/session/GameStartup.h"
#include "platform/posix/test_api.h"
#include "platform/win32/headless/test_api.h"

#include "bench/common/MedianRecorder.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double sGameInitSeconds = 0.0;

struct TStartup {
  double engine = 0.0;
  double game = 0.0;
  double firstFrame = 0.0;
};

std::string sFolder;

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A private game folder: the demo data, a main script that creates the game
// window, and private user folders.
void MakeGameFolder() {
  char pattern[] = "/tmp/bench_game_XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  sFolder = pattern;
  const fs::path game = fs::path(sFolder) / "game";
  fs::create_directories(game);
  fs::copy(fs::canonical("assets"), game / "assets", fs::copy_options::recursive);
  fs::remove(game / "assets/scripts/base/mainloop.lua");
  Write(game / "assets/scripts/base/mainloop.lua", "MakeDialog { GameWindow { x = 0, y = 0, w = kMax, h = kMax } }\n");
  for (const char* folder : {"home", "tmp", "run"}) fs::create_directories(fs::path(sFolder) / folder);
  setenv("HOME", (sFolder + "/home").c_str(), 1);
  setenv("TMPDIR", (sFolder + "/tmp/").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (sFolder + "/run").c_str(), 1);
  setenv("ALSOFT_DRIVERS", "null", 0);  // no sound device needed, as in the tests
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  platform_test::SetModuleFileName((game / "hollowmere").string());
}

// The game's hooks with GameInit timed apart from the engine start-up
// around it.
VK50::TGameHooks TimedHooks() {
  VK50::TGameHooks hooks = GameHooks();
  hooks.start = [](const VK50::TString& commandLine) {
    const auto start = Clock::now();
    const bool result = GameInit(commandLine);
    sGameInitSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
  };
  return hooks;
}

TStartup StartOnce() {
  TStartup times;
  headless::Reset();
  VK50::ClearSettings();
  VK50::ResetFileSystem();
  sGameInitSeconds = 0.0;
  const auto start = Clock::now();
  VK50::SetGameHooks(TimedHooks());
  VK50::LoadSettingsFile();
  SetEngineDefaults();
  auto* host = new VK50::TMainWindow(nullptr, "");
  const bool created = host->Create();
  const auto createdAt = Clock::now();
  if (created) host->GetMainLoop()->Idle();
  const auto drawnAt = Clock::now();
  host->Shutdown();
  delete host;
  VK50::CloseLogFile();
  times.game = sGameInitSeconds;
  times.engine = std::chrono::duration<double>(createdAt - start).count() - times.game;
  times.firstFrame = std::chrono::duration<double>(drawnAt - createdAt).count();
  return times;
}

void Startup(benchmark::State& state, double TStartup::*part) {
  for (auto _ : state) state.SetIterationTime(StartOnce().*part);
}

}  // namespace

int main(int argc, char** argv) {
  MakeGameFolder();
  StartOnce();  // fonts, scripts and data in the file cache for every entry alike
  const std::pair<const char*, double TStartup::*> entries[] = {
      {"startup/engine", &TStartup::engine},
      {"startup/game", &TStartup::game},
      {"startup/firstframe", &TStartup::firstFrame},
  };
  for (const auto& [name, part] : entries) {
    benchmark::RegisterBenchmark(name, [part = part](benchmark::State& state) { Startup(state, part); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20)
        ->Repetitions(3)
        ->ReportAggregatesOnly();
  }
  benchmark::Initialize(&argc, argv);
  MedianRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  fs::remove_all(sFolder);

  const auto& seconds = recorder.Seconds();
  const auto at = [&seconds](const char* name) {
    const auto it = seconds.find(name);
    return it != seconds.end() ? it->second * 1000.0 : 0.0;
  };
  const double engine = at("startup/engine");
  const double game = at("startup/game");
  const double frame = at("startup/firstframe");
  std::printf("engine start-up %.1f ms, GameInit with the game window %.1f ms (%.2fx the engine's), first frame %.1f ms: "
              "first frame after %.1f ms (goal 300 ms)\n",
              engine, game, engine > 0.0 ? game / engine : 0.0, frame, engine + game + frame);
  return 0;
}
