// The cost of an item function called by name from Lua: "GetItemPos"
// (name, 0) on a game field of 100 game items and on one of 1,000, against
// a bound function with the same arguments that does nothing, all in one
// run. Each iteration makes 1,000 calls from one Lua loop; the three are
// timed in turns (100 items, 1,000 items, the empty binding) so that a busy
// machine disturbs them alike.
//
// After the table it prints the median time per call of each, and the
// ratio of the 1,000-item call to the 100-item one: the name goes through
// the window base's name index, so the ratio stays near 1.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/common/MedianRecorder.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/script/LuaBinding.h"
#include "game/session/TGame.h"
#include "game/items/TGameItem.h"

namespace {

using namespace VK50;
using Clock = std::chrono::steady_clock;

constexpr int kCallsPerLoop = 1000;
constexpr int kTurns = 200;

struct Field {
  TWindowManager* manager = nullptr;
  TScreen* screen = nullptr;
  TWindowScript* script = nullptr;
};

Field& GetField() {
  static Field field;
  return field;
}

float NothingBound(TString, int) { return 0; }

// Items named "item<first>" to "item<last - 1>", in a window of their own
// below the game field.
std::string ItemsText(const char* group, int first, int last) {
  std::string text = "MakeDialog { Window { name = '" + std::string(group) + "', w = 1024, h = 768, ";
  for (int i = first; i < last; ++i) {
    text += "GameItem { name = 'item" + std::to_string(i) + "', x = " + std::to_string((i * 97) % 976) +
            ", y = " + std::to_string((i * 53) % 720) + ", w = 8, h = 8 }, ";
  }
  return text + "} }";
}

bool Start() {
  Field& f = GetField();
  f.manager = new TWindowManager;
  f.screen = new TScreen;
  f.screen->SetSize(1024, 768);
  f.manager->SetScreen(f.screen);
  f.script = new TWindowScript;
  f.manager->RegisterBindings(f.script);
  f.script->RegisterWindowType("GameWindow", &GameWindow);
  f.script->RegisterWindowType("GameItem", &GameItem);
  lua_State* state = f.script->GetState();
  LuaPushClosure(state, &NothingBound);
  lua_setglobal(state, "NothingBound");
  const char* setup =
      "function BeginGame() end "
      "MakeDialog { GameWindow { w = 1024, h = 768 } } "
      "function CallGetItemPos(n) for i = 1, n do GetItemPos('item57', 0) end end "
      "function CallNothing(n) for i = 1, n do NothingBound('item57', 0) end end";
  return luaL_dostring(state, setup) == 0 && TGame::Get() != nullptr;
}

// Adds the items of the group below the game field.
void AddItems(const char* group, int first, int last) {
  Field& f = GetField();
  f.manager->RunLuaWithWindow(TGame::Get(), ItemsText(group, first, last).c_str());
}

void CallLoop(const char* function) {
  lua_State* state = GetField().script->GetState();
  lua_getglobal(state, function);
  lua_pushnumber(state, kCallsPerLoop);
  lua_call(state, 1, 0);
}

double Seconds(const char* function) {
  const Clock::time_point start = Clock::now();
  CallLoop(function);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (!Start()) {
    std::printf("no game field\n");
    return 1;
  }
  AddItems("first", 0, 100);
  if (TWindow::FindChild(TGame::Get(), "item57", -1) == nullptr) {
    std::printf("no items\n");
    return 1;
  }
  benchmark::RegisterBenchmark("item_api/reference_empty_binding", [](benchmark::State& state) {
    for (auto _ : state) CallLoop("CallNothing");
  })->Repetitions(3)->ReportAggregatesOnly()->UseRealTime()->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("item_api/GetItemPos_100_items", [](benchmark::State& state) {
    for (auto _ : state) CallLoop("CallGetItemPos");
  })->Repetitions(3)->ReportAggregatesOnly()->UseRealTime()->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  MedianRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);

  std::vector<double> small, none;
  for (int i = 0; i < kTurns; ++i) {
    small.push_back(Seconds("CallGetItemPos"));
    none.push_back(Seconds("CallNothing"));
  }
  AddItems("rest", 100, 1000);
  benchmark::ClearRegisteredBenchmarks();
  benchmark::RegisterBenchmark("item_api/GetItemPos_1000_items", [](benchmark::State& state) {
    for (auto _ : state) CallLoop("CallGetItemPos");
  })->Repetitions(3)->ReportAggregatesOnly()->UseRealTime()->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();

  std::vector<double> large;
  for (int i = 0; i < kTurns; ++i) {
    large.push_back(Seconds("CallGetItemPos"));
    none.push_back(Seconds("CallNothing"));
  }
  const double perCall = 1e9 / kCallsPerLoop;
  const double s = MedianOf(small) * perCall, l = MedianOf(large) * perCall, n = MedianOf(none) * perCall;
  std::printf("per call: GetItemPos by name %.0f ns with 100 items, %.0f ns with 1,000 items; empty binding %.0f ns; "
              "1,000 / 100 = %.2f\n",
              s, l, n, l / s);
  delete GetField().manager;
  return 0;
}
