// Console output as usual, plus the seconds of every benchmark for a summary
// printed after the run: the median of its repetitions, or its single run
// when it has none.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

class MedianRecorder : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string& name = run.run_name.function_name;
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") mSeconds[name] = seconds;
      } else if (!mSeconds.count(name)) {
        mSeconds[name] = seconds;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& Seconds() const { return mSeconds; }
  // Benchmark a's seconds over benchmark b's; 0 when either is missing.
  double Ratio(const std::string& a, const std::string& b) const {
    const auto x = mSeconds.find(a);
    const auto y = mSeconds.find(b);
    return x != mSeconds.end() && y != mSeconds.end() && y->second > 0 ? x->second / y->second : 0.0;
  }

 private:
  std::map<std::string, double> mSeconds;
};

// The median of the values (the upper middle of an even count), 0 for none.
inline double MedianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}
