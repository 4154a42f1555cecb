// The cost of calling an engine function bound through the binding template,
// next to a plain lua_CFunction doing the same work (reading two numbers,
// calling the same member function, pushing its result), both called from a
// Lua loop. Prints both per-call times and their ratio from the table, then
// the same measured with the two loops taken in turns (the medians of many
// short rounds), which a busy machine disturbs the least.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/common/MedianRecorder.h"
#include "core/script/LuaBinding.h"

using namespace VK50;

namespace {

constexpr int kCallsPerLoop = 1000;

class TTarget {
 public:
  __attribute__((noinline)) std::uint32_t Add(int a, int b) {
    mTotal += static_cast<std::uint32_t>(a + b);
    return mTotal;
  }

 private:
  std::uint32_t mTotal = 0;
};

TTarget sTarget;

int ReadInt(lua_State* state, int index) {
  const double number = lua_tonumber(state, index);
  if (!(std::fabs(number) < 9.2e18)) return 0;
  return static_cast<int>(static_cast<std::int64_t>(number));
}

int PlainAdd(lua_State* state) {
  const int a = ReadInt(state, 1);
  const int b = ReadInt(state, 2);
  lua_pushnumber(state, static_cast<lua_Number>(sTarget.Add(a, b)));
  return 1;
}

// A state with the function under test as the global "f" and the loop that
// calls it as "loop".
lua_State* MakeState(bool bound) {
  lua_State* state = luaL_newstate();
  if (bound) {
    LuaPushClosure(state, &sTarget, &TTarget::Add);
  } else {
    lua_pushcfunction(state, PlainAdd);
  }
  lua_setglobal(state, "f");
  luaL_dostring(state, "function loop(n) local f = f for i = 1, n do f(i, 2) end end");
  return state;
}

void RunLoop(benchmark::State& benchState, bool bound) {
  lua_State* state = MakeState(bound);
  for (auto _ : benchState) {
    lua_getglobal(state, "loop");
    lua_pushinteger(state, kCallsPerLoop);
    lua_call(state, 1, 0);
  }
  benchState.SetItemsProcessed(benchState.iterations() * kCallsPerLoop);
  lua_close(state);
}

// Seconds per call of the loop on the state, over one round.
double TimeRound(lua_State* state, int loops) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < loops; ++i) {
    lua_getglobal(state, "loop");
    lua_pushinteger(state, kCallsPerLoop);
    lua_call(state, 1, 0);
  }
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(end - start).count() / (static_cast<double>(loops) * kCallsPerLoop);
}

// Bound and plain rounds in turns; answers the medians, in ns per call.
std::pair<double, double> InTurns(int rounds, int loops) {
  lua_State* bound = MakeState(true);
  lua_State* plain = MakeState(false);
  std::vector<double> boundTimes;
  std::vector<double> plainTimes;
  for (int round = 0; round < rounds; ++round) {
    boundTimes.push_back(TimeRound(bound, loops));
    plainTimes.push_back(TimeRound(plain, loops));
  }
  lua_close(bound);
  lua_close(plain);
  return {MedianOf(boundTimes) * 1e9, MedianOf(plainTimes) * 1e9};
}

void BM_BoundCall(benchmark::State& state) { RunLoop(state, true); }
void BM_PlainCall(benchmark::State& state) { RunLoop(state, false); }
BENCHMARK(BM_BoundCall);
BENCHMARK(BM_PlainCall);

// Keeps the console output and notes the time per call of each benchmark.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.iterations == 0) continue;
      mPerCall[run.benchmark_name()] =
          run.GetAdjustedRealTime() / kCallsPerLoop;  // in the run's time unit (ns)
    }
  }
  std::map<std::string, double> mPerCall;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double bound = reporter.mPerCall["BM_BoundCall"];
  const double plain = reporter.mPerCall["BM_PlainCall"];
  if (bound > 0 && plain > 0) {
    std::printf("bound call %.2f ns, plain lua_CFunction %.2f ns, ratio %.2f (target at most 1.5)\n", bound, plain,
                bound / plain);
  }
  const auto [turnBound, turnPlain] = InTurns(201, 100);
  std::printf("in turns (median of 201 rounds each): bound call %.2f ns, plain %.2f ns, ratio %.2f\n", turnBound,
              turnPlain, turnBound / turnPlain);
  benchmark::Shutdown();
  return 0;
}
