// The spline walk of the spline-moving item, which finds its curve
// parameter by stepping 0.1 pixel of curve length from the segment's start
// on every evaluation, in one run:
// - "spline/start": an evaluation just after the start of a 2,000-pixel
//   Bézier segment (the reference: almost no steps);
// - "spline/end": an evaluation at the end of the same segment (about
//   20,000 steps);
// - "spline/end_stepped": the same at the end, stepped from the segment's
//   start every time (the walk table emptied before each evaluation): the
//   cost of the plain 0.1-pixel stepping;
// - "spline/frame50": one frame of 50 items moving along such segments, at
//   times spread evenly over the segment (the evaluations alone: the render
//   targets are drawn by the renderer, measured by its own benchmarks), with
//   the walk table the evaluations keep;
// - "spline/frame50_stepped": the same frame stepped from the start.
// After the table it prints the per-evaluation times, their ratios and the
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

void Stepped(benchmark::State& state, float t) {
  TSplineState result;
  for (auto _ : state) {
    Spline().walks.clear();
    EvaluateSpline(Spline(), t, result);
    benchmark::DoNotOptimize(result);
  }
}

void Frame(benchmark::State& state, bool stepped) {
  TSplineState result;
  for (auto _ : state) {
    for (int i = 0; i < kItems; ++i) {
      if (stepped) Spline().walks.clear();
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
  benchmark::RegisterBenchmark("spline/end_stepped", [](benchmark::State& s) { Stepped(s, 20.0f); })
      ->Repetitions(5)->ReportAggregatesOnly()->UseRealTime();
  benchmark::RegisterBenchmark("spline/frame50", [](benchmark::State& s) { Frame(s, false); })
      ->Repetitions(5)->ReportAggregatesOnly()->UseRealTime();
  benchmark::RegisterBenchmark("spline/frame50_stepped", [](benchmark::State& s) { Frame(s, true); })
      ->Repetitions(5)->ReportAggregatesOnly()->UseRealTime();
  benchmark::Initialize(&argc, argv);
  MedianRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  const auto& s = recorder.Seconds();
  const char* names[] = {"spline/start", "spline/end", "spline/end_stepped", "spline/frame50",
                         "spline/frame50_stepped"};
  for (const char* name : names) {
    if (!s.count(name)) return 0;
  }
  const double start = s.at(names[0]), end = s.at(names[1]), stepped = s.at(names[2]);
  std::printf("spline evaluation: start %.3f us, end %.3f us with the walk table, %.3f us stepped (%.0fx start)\n",
              start * 1e6, end * 1e6, stepped * 1e6, stepped / start);
  std::printf("a frame of %d items: %.3f ms with the walk table, %.3f ms stepped (budget 2 ms)\n", kItems,
              s.at(names[3]) * 1e3, s.at(names[4]) * 1e3);
  return 0;
}
