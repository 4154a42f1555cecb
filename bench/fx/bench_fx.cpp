// The per-tick costs of the water and the flashlight, in one run:
// - one water tick of a full-screen 100 x 75 grid with 20 live ripples;
// - one ambient step on a 1024 x 768 overlay (every colour byte raised by 5)
//   beside a plain copy of the same pixels, the floor any per-pixel pass
//   pays; the ratio of the two is printed after the table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/common/MedianRecorder.h"
#include "game/fx/TFlashLight.h"
#include "game/fx/TWater.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kRepetitions = 5;

void WaterTick(benchmark::State& state) {
  TWater water;
  water.BuildMesh(VK50::TRect(0, 0, kWidth, kHeight), 100, 75);
  TWater::TWaveSettings& settings = water.GetSettings();
  settings.amplitudeY = 2;
  settings.waveDecayRadius = 200;
  for (int i = 0; i < TWater::kMaxRipples; ++i) water.AddRipple(50 * i, 30 * i);
  for (auto _ : state) {
    water.Animate(0.0001f);  // ripples stay young: all 20 live throughout
    benchmark::DoNotOptimize(water.GetVertices().data());
  }
}

std::vector<std::uint32_t> Overlay() {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
  return pixels;
}

void AmbientReferenceCopy(benchmark::State& state) {
  std::vector<std::uint32_t> source = Overlay();
  std::vector<std::uint32_t> target(source.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size() * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
}

void AmbientTick(benchmark::State& state) {
  std::vector<std::uint32_t> pixels = Overlay();
  for (auto _ : state) {
    BrightenPixels(pixels.data(), kWidth, kHeight, kWidth, 5);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("water/tick_100x75_20_ripples", WaterTick)
      ->Repetitions(kRepetitions)->ReportAggregatesOnly()->UseRealTime();
  benchmark::RegisterBenchmark("ambient/reference_copy_1024x768", AmbientReferenceCopy)
      ->Repetitions(kRepetitions)->ReportAggregatesOnly()->UseRealTime();
  benchmark::RegisterBenchmark("ambient/tick_1024x768", AmbientTick)
      ->Repetitions(kRepetitions)->ReportAggregatesOnly()->UseRealTime();
  benchmark::Initialize(&argc, argv);
  MedianRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  const auto& seconds = recorder.Seconds();
  const auto water = seconds.find("water/tick_100x75_20_ripples");
  const auto copy = seconds.find("ambient/reference_copy_1024x768");
  const auto tick = seconds.find("ambient/tick_1024x768");
  if (water != seconds.end()) std::printf("water tick: %.3f ms\n", water->second * 1e3);
  if (copy != seconds.end() && tick != seconds.end() && copy->second > 0)
    std::printf("ambient tick: %.3f ms, %.2f x a plain copy (%.3f ms)\n", tick->second * 1e3,
                tick->second / copy->second, copy->second * 1e3);
  return 0;
}
