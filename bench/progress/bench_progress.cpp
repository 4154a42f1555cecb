// Saving and loading the progress of a game with 10 visited scenes of 200
// game items each, into and out of the current player's profile. A game
// saves after a change, and a commit that changes nothing writes nothing, so
// every timed save and reference commit first changes one value (an item of
// the active scene moves by a pixel; one byte of the reference blob flips):
// each iteration writes the file.
//   progress/save       one save as the game makes it on every change of
//                       scene ("SaveGameProgress" with scene0 active, the
//                       other nine scenes saved before): the scene blob,
//                       the common blob and the achievements, in one commit;
//   progress/load       the common blob read and applied, then one scene's
//                       blob read and its 200 items restored;
//   progress/reference  one commit to the same preferences database of as
//                       many bytes as the ten scene blobs and the common
//                       blob hold, in one blob.
// After the table: the bytes the saved blobs hold, and the save and load
// medians as multiples of the reference commit. Measured so, a save costs
// about what one commit of its bytes costs (about 1.1x; 0.9-1.1x from run
// to run, as the file's sync varies): the writing and syncing of the file,
// not the game's serialising, is what a save costs.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "MedianRecorder.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/Settings.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TPrefsDB.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "game/session/GameProgress.h"
#include "game/session/GameWindowTypes.h"
#include "game/session/TGame.h"
#include "game/base/TImageWindow.h"
#include "game/base/TSettings.h"

using namespace VK50;

namespace {

constexpr int kScenes = 10;
constexpr int kItems = 200;

std::string SceneItems(int scene) {
  std::string text;
  for (int i = 0; i < kItems; ++i) {
    text += "GameItem { name = 'item" + std::to_string(scene) + "_" + std::to_string(i) + "', x = " +
            std::to_string(i % 40 * 25) + ", y = " + std::to_string(i / 40 * 25) + ", w = 20, h = 20, state = 1 },";
  }
  return text;
}

struct TBenchGame {
  TGame* game = nullptr;
  std::vector<TWindow*> scenes;
  std::int64_t savedBytes = 0;
};

// The game, its profile and its visited scenes, made once per process.
TBenchGame& Game() {
  static TBenchGame* made = [] {
    auto* bench = new TBenchGame;
    std::string folder = (std::filesystem::temp_directory_path() / "bench-progress-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) abort();
    SetFolderRoots(folder.c_str(), "", "", "", "");
    SetSetting("encryptionkey", "benchkeyABCD");
    auto* manager = new TWindowManager;
    auto* screen = new TScreen;
    screen->SetSize(1024, 768);
    manager->SetScreen(screen);
    auto* script = new TWindowScript;
    manager->RegisterBindings(script);
    RegisterGameWindowTypes();
    TSettings::Set(new TSettings);
    TSettings::Get()->CreateNewUser("bench");

    std::string dialog = "function Common_Serialize() end function Common_Deserialize() end "
                         "MakeDialog { GameWindow { x = 0, y = 0, w = 1024, h = 768,"
                         " ImageWindow { name = 'MainGameScene', w = 1024, h = 600,";
    for (int s = 0; s < kScenes; ++s) {
      dialog += " ImageWindow { name = 'scene" + std::to_string(s) + "', w = 1024, h = 600, childrenItems = [==[" +
                SceneItems(s) + "]==] },";
    }
    dialog += " }, GameInventory { x = 100, y = 600, w = 520, h = 100 } } }";
    script->RunString(dialog.c_str());
    script->RunString("ActiveGameScene = 'scene0'");
    bench->game = TGame::Get();
    if (bench->game == nullptr) abort();
    for (int s = 0; s < kScenes; ++s) {
      TImageWindow* scene = TImageWindow::Cast(TWindow::FindChild(bench->game, ("scene" + std::to_string(s)).c_str(), -1));
      if (scene == nullptr) abort();
      scene->LoadChildren();
      bench->scenes.push_back(scene);
    }
    return bench;
  }();
  return *made;
}

std::int64_t StoredBytes(TBenchGame& bench) {
  std::int64_t total = 0;
  TBuffer blob;
  if (TSettings::Get()->GetPropertyBlob(MakeSaveCommonName(false), blob)) total += blob.GetSize();
  for (TWindow* scene : bench.scenes) {
    TBuffer sceneBlob;
    if (TSettings::Get()->GetPropertyBlob(MakeSavedSceneName(false, scene->GetName()), sceneBlob)) {
      total += sceneBlob.GetSize();
    }
  }
  return total;
}

// Every scene saved once, as in a game in which all were visited.
void SaveEveryScene(TBenchGame& bench) {
  for (TWindow* scene : bench.scenes) bench.game->SaveScene(scene);
  bench.game->SaveCommon();
}

void Save(benchmark::State& state) {
  TBenchGame& bench = Game();
  SaveEveryScene(bench);
  TWindow* moved = TWindow::FindChild(bench.scenes.front(), "item0_0", -1);
  if (moved == nullptr) {
    state.SkipWithError("the active scene has no item0_0");
    return;
  }
  std::int32_t x = 0;
  for (auto _ : state) {
    x ^= 1;
    moved->SetPosition(x, 0);
    bench.game->SaveGameProgress();
  }
  bench.savedBytes = StoredBytes(bench);
  state.counters["bytes"] = static_cast<double>(bench.savedBytes);
}

void Load(benchmark::State& state) {
  TBenchGame& bench = Game();
  SaveEveryScene(bench);
  if (!bench.game->LoadProgress()) {
    state.SkipWithError("the saved progress did not load");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench.game->LoadProgress());
    bench.game->LoadSavedScene(bench.scenes.front());
  }
}

void Reference(benchmark::State& state) {
  TBenchGame& bench = Game();
  if (bench.savedBytes == 0) {
    SaveEveryScene(bench);
    bench.savedBytes = StoredBytes(bench);
  }
  std::vector<char> bytes(static_cast<std::size_t>(bench.savedBytes), 'x');
  TPrefsDB* prefs = TSettings::Get()->GetPrefsDB();
  for (auto _ : state) {
    bytes.front() ^= 1;
    prefs->SetBlob("bench_reference", bytes.data(), static_cast<int>(bytes.size()), -2, true);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Taken in turns, so that a busy machine disturbs each alike.
  for (int round = 0; round < 3; ++round) {
    benchmark::RegisterBenchmark("progress/reference", Reference)->Repetitions(3)->ReportAggregatesOnly()->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("progress/save", Save)->Repetitions(3)->ReportAggregatesOnly()->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("progress/load", Load)->Repetitions(3)->ReportAggregatesOnly()->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  MedianRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  auto ratio = [&](const char* a, const char* b) { return recorder.Ratio(a, b); };
  std::printf("the ten scenes and the common blob hold %lld bytes; one save %.2fx and load %.2fx the reference commit "
              "of as many bytes\n",
              static_cast<long long>(Game().savedBytes), ratio("progress/save", "progress/reference"),
              ratio("progress/load", "progress/reference"));
  return 0;
}
