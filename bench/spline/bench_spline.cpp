// The spline walk of the spline-moving item, which finds its curve
// parameter by stepping 0.1 pixel of curve length from the segment's start
// on every evaluation, in one run:
// - "spline/start": an evaluation just after the start of a 2,000-pixel
//   Bézier segment (the reference: almost no steps);
// - "spline/end": an evaluation at the end of the same segment (about
//   20,000 steps);
// - "spline/frame50": one frame of 50 items moving along such segments, at
//   times spread evenly over the segment (the evaluations alone: the render
//   targets are drawn by the renderer, measured by its own benchmarks).
// After the table it prints both per-evaluation times, their ratio and the
// frame's cost in milliseconds against the 2 ms budget.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/common/MedianRecorder.h"
#include "game/items/SplinePath.h"

namespace {

constexpr int kItems = 50;
constexpr float kSpeed = 100.0f;

// A gentle S from (0, 300) to (2000, 300) whose curve is about 2,000 pixels
// long, passed at 100 px/s.
TSpline LongSegment() {
  TSpline spline;
  spline.moveType = TSpline::kMoveTangentDirection;
  TSplinePoint a;
  a.x = 0;
  a.y = 300;
  a.vx1 = 600;
  a.vy1 = 250;
  a.speed = kSpeed;
  a.angleFactor = 1;
  TSplinePoint b;
  b.x = 2000;
  b.y = 300;
  b.vx1 = 1400;
  b.vy1 = 350;
  b.time = 20.5f;
  spline.points = {a, b};
  spline.maxTime = 21;
  return spline;
}

const TSpline& Spline() {
  static const TSpline spline = LongSegment();
  return spline;
}

void Evaluate(benchmark::State& state, float t) {
  TSplineState result;
  for (auto _ : state) {
    EvaluateSpline(Spline(), t, result);
    benchmark::DoNotOptimize(result);
  }
}

void Frame(benchmark::State& state) {
  TSplineState result;
  for (auto _ : state) {
    for (int i = 0; i < kItems; ++i) {
      EvaluateSpline(Spline(), 20.0f * static_cast<float>(i + 1) / kItems, result);
      benchmark::DoNotOptimize(result);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("spline/start", [](benchmark::State& s) { Evaluate(s, 0.01f); })
      ->Repetitions(5)->ReportAggregatesOnly()->UseRealTime();
  benchmark::RegisterBenchmark("spline/end", [](benchmark::State& s) { Evaluate(s, 20.0f); })
      ->Repetitions(5)->ReportAggregatesOnly()->UseRealTime();
  benchmark::RegisterBenchmark("spline/frame50", &Frame)->Repetitions(5)->ReportAggregatesOnly()->UseRealTime();
  benchmark::Initialize(&argc, argv);
  MedianRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  const auto& s = recorder.Seconds();
  if (s.count("spline/start") && s.count("spline/end") && s.count("spline/frame50")) {
    const double start = s.at("spline/start"), end = s.at("spline/end"), frame = s.at("spline/frame50");
    std::printf("spline evaluation: start %.3f us, end %.3f us (%.0fx); a frame of %d items %.3f ms (budget 2 ms)\n",
                start * 1e6, end * 1e6, end / start, kItems, frame * 1e3);
  }
  return 0;
}
