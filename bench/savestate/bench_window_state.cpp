// Restoring a window-tree state into a rebuilt scene.
//   tree/same/N     a scene of N game windows (rows of nine) rebuilt in the
//                   shape it was saved in: every record is the first guess;
//   tree/reverse/N  the same scene rebuilt with every child list reversed:
//                   the first guesses miss and each record is found by the
//                   scan over all records.
// After the table: the ratio of 1000 to 500 windows in the same shape (near 2
// when the restore grows linearly) and of the reversed to the same shape at
// 1000 windows (the cost of the scan).
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "MedianRecorder.h"
#include "core/foundation/TBuffer.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "game/base/TWindowRGBA.h"
#include "game/items/WindowTreeState.h"

using namespace VK50;

namespace {

constexpr int kRowSize = 9;

// N windows under a root: rows of nine, each row a window of its own.
TWindow* BuildScene(TWindow* parent, int windows, bool reverse) {
  auto* root = new TWindowRGBA;
  root->SetName("scene");
  parent->AddChild(root, false);
  const int rows = windows / (kRowSize + 1);
  for (int r = 0; r < rows; ++r) {
    const int row = reverse ? r : rows - 1 - r;  // AddChild puts a child in front
    auto* line = new TWindowRGBA;
    line->SetName(("row" + std::to_string(row)).c_str());
    root->AddChild(line, false);
    for (int i = 0; i < kRowSize; ++i) {
      const int item = reverse ? i : kRowSize - 1 - i;
      auto* window = new TWindowRGBA;
      window->SetName(("item" + std::to_string(item)).c_str());
      window->SetPosition(item, row);
      line->AddChild(window, false);
    }
  }
  return root;
}

void Restore(benchmark::State& state, int windows, bool reverse) {
  auto* manager = new TWindowManager;
  auto* screen = new TScreen;
  screen->SetSize(1024, 768);
  manager->SetScreen(screen);
  auto* script = new TWindowScript;
  manager->RegisterBindings(script);

  TWindow* saved = BuildScene(screen, windows, false);
  TBuffer buffer;
  SerializeWindowTree(buffer, saved, false);
  screen->RemoveChild(saved);
  delete saved;
  TWindow* rebuilt = BuildScene(screen, windows, reverse);
  for (auto _ : state) {
    buffer.SetPosition(0);
    benchmark::DoNotOptimize(DeserializeWindowTree(buffer, nullptr, rebuilt, false));
  }
  SetCurrentSaveBuffer(nullptr);
  delete manager;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("tree/same/500", Restore, 500, false)->Repetitions(5)->ReportAggregatesOnly()->UseRealTime();
  benchmark::RegisterBenchmark("tree/same/1000", Restore, 1000, false)->Repetitions(5)->ReportAggregatesOnly()->UseRealTime();
  benchmark::RegisterBenchmark("tree/reverse/1000", Restore, 1000, true)->Repetitions(5)->ReportAggregatesOnly()->UseRealTime();
  benchmark::Initialize(&argc, argv);
  MedianRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  auto ratio = [&](const char* a, const char* b) { return recorder.Ratio(a, b); };
  std::printf("same shape 1000/500 windows %.2fx; reversed/same shape at 1000 windows %.1fx\n",
              ratio("tree/same/1000", "tree/same/500"), ratio("tree/reverse/1000", "tree/same/1000"));
  return 0;
}
