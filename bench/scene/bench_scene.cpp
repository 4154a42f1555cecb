// The cost per item of a scene's life, at 1,000 and at 10,000 items in the
// same run: a window of N "GameItem" children made from its description
// text the way a scene loads its children (MakeDialog run with the scene as
// the current window), its state saved (SerializeWindowTree), the scene left
// (DestroyWindowSpider over its children, then the manager's deferred
// deletion) and loaded again (built anew, then the saved state restored).
//   scene/build/N  building the children from the text;
//   scene/save/N   saving the built scene's state;
//   scene/leave/N  removing and deleting the children;
//   scene/load/N   building the children again and restoring the state.
// After the table, for each step: microseconds per item at both sizes and
// their ratio (near 1 when the step grows linearly with the items).
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/common/MedianRecorder.h"
#include "core/foundation/TBuffer.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "game/items/GameSpiders.h"
#include "game/base/TWindowRGBA.h"
#include "game/items/WindowTreeState.h"
#include "game/items/TGameItem.h"

namespace {

using namespace VK50;

constexpr int kSmall = 1000;
constexpr int kLarge = 10000;

struct Stage {
  TWindowManager* manager = nullptr;
  TScreen* screen = nullptr;
  TWindowScript* script = nullptr;
};

Stage& GetStage() {
  static Stage stage;
  return stage;
}

void Start() {
  Stage& s = GetStage();
  s.manager = new TWindowManager;
  s.screen = new TScreen;
  s.screen->SetSize(1024, 768);
  s.manager->SetScreen(s.screen);
  s.script = new TWindowScript;
  s.manager->RegisterBindings(s.script);
  s.script->RegisterWindowType("GameItem", &GameItem);
}

std::string ChildrenText(int items) {
  std::string text = "MakeDialog{ ";
  for (int i = 0; i < items; ++i) {
    text += "GameItem{ name='item" + std::to_string(i) + "', x=" + std::to_string((i * 97) % 976) +
            ", y=" + std::to_string((i * 53) % 720) + ", w=48, h=48 }, ";
  }
  return text + "}";
}

// A scene window of its own per size, under the screen.
TWindow* MakeScene(int items) {
  auto* scene = new TWindowRGBA;
  scene->SetName(("scene" + std::to_string(items)).c_str());
  scene->SetSize(1024, 768);
  GetStage().screen->AddChild(scene, false);
  return scene;
}

void Build(TWindow* scene, const std::string& text) { GetStage().manager->RunLuaWithWindow(scene, text.c_str()); }

void Leave(TWindow* scene) {
  DestroyWindowSpider destroy(GetStage().manager);
  scene->VisitChildren(destroy, false);
  GetStage().manager->DestroyPendingWindows();
}

// Into an empty buffer.
void Save(TWindow* scene, TBuffer& buffer) {
  SerializeWindowTree(buffer, scene, false);
  SetCurrentSaveBuffer(nullptr);
}

void Load(TWindow* scene, const std::string& text, TBuffer& buffer) {
  Build(scene, text);
  buffer.SetPosition(0);
  DeserializeWindowTree(buffer, nullptr, scene, false);
  SetCurrentSaveBuffer(nullptr);
}

enum Step { kBuild, kSave, kLeave, kLoad };

void Run(benchmark::State& state, int items, Step step) {
  const std::string text = ChildrenText(items);
  TWindow* scene = MakeScene(items);
  TBuffer saved;
  Build(scene, text);
  Save(scene, saved);
  if (step != kSave) Leave(scene);
  for (auto _ : state) {
    switch (step) {
      case kBuild:
        Build(scene, text);
        state.PauseTiming();
        Leave(scene);
        state.ResumeTiming();
        break;
      case kSave: {
        TBuffer buffer;
        Save(scene, buffer);
        benchmark::DoNotOptimize(buffer.GetSize());
        break;
      }
      case kLeave:
        state.PauseTiming();
        Build(scene, text);
        state.ResumeTiming();
        Leave(scene);
        break;
      case kLoad:
        Load(scene, text, saved);
        state.PauseTiming();
        Leave(scene);
        state.ResumeTiming();
        break;
    }
  }
  Leave(scene);
  GetStage().screen->RemoveChild(scene);
  delete scene;
}

const char* const kStepNames[] = {"build", "save", "leave", "load"};

std::string Name(Step step, int items) { return std::string("scene/") + kStepNames[step] + "/" + std::to_string(items); }

}  // namespace

int main(int argc, char** argv) {
  Start();
  for (const Step step : {kBuild, kSave, kLeave, kLoad}) {
    for (const int items : {kSmall, kLarge}) {
      benchmark::RegisterBenchmark(Name(step, items).c_str(), Run, items, step)
          ->Repetitions(5)
          ->ReportAggregatesOnly()
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  MedianRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  const auto& medians = recorder.Seconds();
  for (const Step step : {kBuild, kSave, kLeave, kLoad}) {
    const auto small = medians.find(Name(step, kSmall));
    const auto large = medians.find(Name(step, kLarge));
    if (small == medians.end() || large == medians.end()) continue;
    const double perSmall = small->second / kSmall * 1e6;
    const double perLarge = large->second / kLarge * 1e6;
    std::printf("%-5s per item: %.2f us at %d items, %.2f us at %d items, ratio %.2fx\n", kStepNames[step], perSmall,
                kSmall, perLarge, kLarge, perLarge / perSmall);
  }
  return 0;
}
