// The cost of the effect sprite and its shared stepping task over the bare
// particle systems, in one run:
// - reference: 100 particle systems of 200 live particles each (position,
//   velocity, gravity, a colour fade, and the game's data sources and
//   functions registered), each stepped directly by one 12 ms update;
// - ours: the same 100 effects as effect sprites, stepped by one run of the
//   shared task with a 12 ms game-timer delta (one step each).
// After the table it prints both times per step of all 100 effects and the
// overhead of the task and sprite layer, measured again with direct and
// task steps taken in turns on one set of each (the medians), which a busy
// machine disturbs least.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/common/MedianRecorder.h"
#include "core/sprite/LuaParticleSystem.h"
#include "game/fx/FxDataSources.h"
#include "game/fx/TFxSprite.h"
#include "platform/posix/test_clock.h"

namespace {

constexpr int kEffects = 100;
constexpr int kRepetitions = 7;
constexpr int kInterleavedPairs = 400;

// Lua text (no ".lua"): loaded without files.
constexpr const char* kEffect =
    "RequireVelocity()\n"
    "pAge = Allocate(1)\n"
    "SetNumParticles(200)\n"
    "pPosition:Init(dLocus)\n"
    "pVelocity:Init(f2dRadius(100))\n"
    "SetUpGravity(50)\n"
    "pPosition:Anim(pPosition + fTimeScale(pVelocity))\n"
    "pAge:Anim(pAge + fTimeScale(1))\n"
    "pColor:Anim(fFade(pAge, Color(1, 1, 1, 1), 2, Color(1, 0.5, fSin(dTotalTime), 0)))\n"
    "CreateParticles(200)\n";

// A bare system with the same sources and functions an effect sprite has.
struct TBareEffect {
  TEmitterLocus locus;
  TEmitterUp up;
  TEmitterTime time;
  VK50::TLuaParticleSystem system;
  TBareEffect() {
    system.RegisterDataSource("dLocus", &locus);
    system.RegisterDataSource("dUp", &up);
    system.RegisterDataSource("dTotalTime", &time);
    RegisterGameParticleFunctions(system);
    system.Load(kEffect);
  }
};

using TBareEffects = std::vector<std::unique_ptr<TBareEffect>>;
using TSprites = std::vector<std::shared_ptr<TFxSprite>>;

TBareEffects MakeBareEffects() {
  TBareEffects effects;
  for (int i = 0; i < kEffects; ++i) effects.push_back(std::make_unique<TBareEffect>());
  return effects;
}

void StepDirectly(TBareEffects& effects) {
  for (auto& effect : effects) {
    effect->system.Update(TFxSprite::kStepMs);
    effect->time.seconds += TFxSprite::kStepSeconds;
  }
}

// The effect sprites, drawn once so that they step, on the fake clock with
// the task's timer started.
TSprites MakeSprites() {
  platform_test::SetFakeClock(1000);
  TSprites sprites;
  for (int i = 0; i < kEffects; ++i) {
    sprites.push_back(CreateFxSprite(0, kEffect));
    sprites.back()->Draw(VK50::TDrawTransform(), -1);
  }
  TFxSpriteAnimTask::Find()->Animate();
  return sprites;
}

void StepThroughTheTask() {
  platform_test::AdvanceFakeClock(TFxSprite::kStepMs);
  TFxSpriteAnimTask::Find()->Animate();
}

void DropSprites(TSprites& sprites) {
  sprites.clear();
  delete TFxSpriteAnimTask::Find();
  platform_test::UseRealClock();
}

void Direct(benchmark::State& state) {
  TBareEffects effects = MakeBareEffects();
  for (auto _ : state) StepDirectly(effects);
  state.counters["particles"] = effects.front()->system.GetParticleCount();
}

void ThroughTheTask(benchmark::State& state) {
  TSprites sprites = MakeSprites();
  for (auto _ : state) StepThroughTheTask();
  state.counters["particles"] = sprites.front()->GetParticles().GetParticleCount();
  DropSprites(sprites);
}

// Direct and task steps in turns; the medians of each, in seconds.
void Interleaved(double& direct, double& task) {
  using Clock = std::chrono::steady_clock;
  TBareEffects bare = MakeBareEffects();
  TSprites sprites = MakeSprites();
  std::vector<double> directTimes, taskTimes;
  for (int pair = 0; pair < kInterleavedPairs; ++pair) {
    const Clock::time_point start = Clock::now();
    StepDirectly(bare);
    const Clock::time_point middle = Clock::now();
    StepThroughTheTask();
    const Clock::time_point end = Clock::now();
    directTimes.push_back(std::chrono::duration<double>(middle - start).count());
    taskTimes.push_back(std::chrono::duration<double>(end - middle).count());
  }
  DropSprites(sprites);
  direct = MedianOf(directTimes);
  task = MedianOf(taskTimes);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("fx_sprites/direct_100x200", Direct)
      ->Repetitions(kRepetitions)->ReportAggregatesOnly()->UseRealTime();
  benchmark::RegisterBenchmark("fx_sprites/task_100x200", ThroughTheTask)
      ->Repetitions(kRepetitions)->ReportAggregatesOnly()->UseRealTime();
  benchmark::Initialize(&argc, argv);
  MedianRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  const auto& seconds = recorder.Seconds();
  const auto direct = seconds.find("fx_sprites/direct_100x200");
  const auto task = seconds.find("fx_sprites/task_100x200");
  if (direct != seconds.end() && task != seconds.end() && direct->second > 0) {
    std::printf("100 effects of 200 particles, one step: direct %.3f ms, through the task %.3f ms\n",
                direct->second * 1e3, task->second * 1e3);
  }
  double directTurn = 0, taskTurn = 0;
  Interleaved(directTurn, taskTurn);
  std::printf("in turns (medians of %d): direct %.3f ms, through the task %.3f ms: the task and sprites add %+.1f%%\n",
              kInterleavedPairs, directTurn * 1e3, taskTurn * 1e3, (taskTurn / directTurn - 1) * 100);
  return 0;
}
