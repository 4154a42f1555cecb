// An effect of 20,000 particles (position, velocity, gravity and a colour
// fade, written with the particle library) animated for 100 updates of
// 12 ms by the node lists, run over batches of particles and particle by
// particle, next to a plain C++ loop doing the same arithmetic on the same
// number of particles. Each is repeated and taken at its median. Prints
// particles per second of the three and the interpreter ratio (plain loop
// against batched node lists; the per-particle ratio after it), and
// particles per second drawn by the 2D particle renderer on the headless
// device.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/render/TAssetManager.h"
#include "core/render/TRenderView.h"
#include "core/render/TRenderer.h"
#include "core/sprite/LuaParticleSystem.h"
#include "core/sprite/T2dParticleRenderer.h"
#include "bench/common/MedianRecorder.h"
#include "bench/particles/ParticleBenchEffect.h"

using namespace VK50;

namespace {

constexpr int kParticles = 20000;
constexpr int kUpdates = 100;
constexpr int kStepMs = 12;

const char* const kEffect = kParticleBenchEffect;

constexpr int kRepetitions = 5;

void NodeLists(benchmark::State& state, bool batched) {
  TLuaParticleSystem system;
  system.SetBatchEvaluation(batched);
  system.Load(kEffect);
  if (system.GetParticleCount() != kParticles) state.SkipWithError("the effect did not create its particles");
  for (auto _ : state) {
    for (int i = 0; i < kUpdates; ++i) system.Update(kStepMs);
  }
  state.SetItemsProcessed(state.iterations() * kParticles * kUpdates);
}

void BM_NodeListsBatched(benchmark::State& state) { NodeLists(state, true); }
BENCHMARK(BM_NodeListsBatched)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly()
    ->UseRealTime();

void BM_NodeListsPerParticle(benchmark::State& state) { NodeLists(state, false); }
BENCHMARK(BM_NodeListsPerParticle)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)
    ->ReportAggregatesOnly()->UseRealTime();

// The headless view and the renderer facade, made once.
TRenderer* Renderer() {
  static TRenderer* renderer = [] {
    TDx9View* view = TDx9View::GetInstance();
    view->SetSize(1024, 768);
    view->Init();
    TRenderer* made = TRenderer::GetInstance();
    made->SetOption("initcache", "1");
    made->SetOption("width", "1024");
    made->SetOption("height", "768");
    return made;
  }();
  return renderer;
}

// The same effect's 20,000 particles drawn as one frame each, 100 times.
void BM_Draw(benchmark::State& state) {
  TRenderer* renderer = Renderer();
  InstallParticleRenderer();
  TLuaParticleSystem system;
  system.Load(kEffect);
  system.Update(kStepMs);
  if (system.GetParticleCount() != kParticles) state.SkipWithError("the effect did not create its particles");
  for (auto _ : state) {
    for (int i = 0; i < kUpdates; ++i) {
      renderer->BeginDraw();
      renderer->Begin2d();
      system.Draw(TVec3(0, 0, 0));
      renderer->End2d();
      renderer->EndDraw();
    }
  }
  SetParticleRendererFactory(nullptr);
  state.SetItemsProcessed(state.iterations() * kParticles * kUpdates);
}
BENCHMARK(BM_Draw)->Unit(benchmark::kMillisecond);

struct TPlainParticle {
  float x, y, vx, vy, age;
  float color[4];
};

void BM_PlainLoop(benchmark::State& state) {
  std::vector<TPlainParticle> particles(kParticles);
  for (int i = 0; i < kParticles; ++i) {
    particles[i] = {512, 384, static_cast<float>(i % 100), static_cast<float>(i % 37), 0, {1, 1, 1, 1}};
  }
  const float from[4] = {1, 1, 1, 1};
  const float to[4] = {1, 0.5f, 0, 0};
  const float dt = kStepMs / 1000.0f;
  for (auto _ : state) {
    for (int u = 0; u < kUpdates; ++u) {
      for (TPlainParticle& p : particles) {
        p.vy += 50 * dt;
        p.x += p.vx * dt;
        p.y += p.vy * dt;
        p.age += dt;
        const float t = p.age < 2 ? p.age / 2 : 1;
        for (int c = 0; c < 4; ++c) p.color[c] = from[c] + t * (to[c] - from[c]);
      }
      benchmark::ClobberMemory();
    }
  }
  benchmark::DoNotOptimize(particles.data());
  state.SetItemsProcessed(state.iterations() * kParticles * kUpdates);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly()
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MedianRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  const std::map<std::string, double>& seconds = recorder.Seconds();
  // Millions of particles per second of a benchmark's median, or 0.
  const auto rate = [&seconds](const char* name) {
    const auto found = seconds.find(name);
    return found != seconds.end() && found->second > 0 ? kParticles * kUpdates / found->second / 1e6 : 0.0;
  };
  const double batched = rate("BM_NodeListsBatched");
  const double single = rate("BM_NodeListsPerParticle");
  const double plain = rate("BM_PlainLoop");
  if (batched > 0 && single > 0 && plain > 0) {
    std::printf("node lists batched %.1f M particles/s, per particle %.1f M particles/s, plain C++ loop %.1f M "
                "particles/s, interpreter ratio %.1f (per particle %.1f)\n",
                batched, single, plain, plain / batched, plain / single);
  }
  const double drawn = rate("BM_Draw");
  if (drawn > 0) std::printf("draw %.1f M particles/s\n", drawn);
  benchmark::Shutdown();
  TRenderer::DestroyInstance();
  TDx9View::DestroyInstance();
  return 0;
}
