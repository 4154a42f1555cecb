// Console output as usual, plus the seconds of every benchmark for a summary
// printed after the run: the median of its repetitions, or its single run
// when it has none.
#pragma once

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

 private:
  std::map<std::string, double> mSeconds;
};
