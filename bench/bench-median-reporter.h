// The console report of a benchmark that prints ratios after it: the
// median real time of one iteration of each case (in the case's unit) is
// kept by case name for the summary. RunMedianCases is the main of such a
// benchmark.
#pragma once

#include "bench-interleave.h"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

class MedianTimeReporter : public benchmark::ConsoleReporter
{
 public:
   void ReportRuns(const std::vector<Run> &runs) override
   {
      for (const Run &run : runs)
         if (run.aggregate_name == "median" && !run.error_occurred)
            m_medians[run.run_name.function_name] = run.GetAdjustedRealTime();
      ConsoleReporter::ReportRuns(runs);
   }

   // 0 when the case failed or did not run.
   double median(const std::string &name) const
   {
      auto it = m_medians.find(name);
      return (it != m_medians.end()) ? it->second : 0;
   }

 private:
   std::map<std::string, double> m_medians;
};

typedef void (*MedianCase)(benchmark::State &state);

// Registers each case for that many iterations and repetitions (medians
// only, real time in milliseconds), runs them interleaved and hands the
// medians to the summary; the exit code of main.
inline int RunMedianCases(int argc, char **argv, std::initializer_list<std::pair<const char *, MedianCase>> cases, int iterations,
                          int repetitions, void (*summary)(const MedianTimeReporter &reporter))
{
   for (const auto &[name, function] : cases)
      benchmark::RegisterBenchmark(name, function)
          ->Iterations(iterations)
          ->Repetitions(repetitions)
          ->ReportAggregatesOnly(true)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
   if (!InitializeInterleavedBenchmarks(argc, argv))
      return 1;
   MedianTimeReporter reporter;
   benchmark::RunSpecifiedBenchmarks(&reporter);
   summary(reporter);
   benchmark::Shutdown();
   return 0;
}
