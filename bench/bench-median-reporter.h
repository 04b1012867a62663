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

// A case with its own number of iterations a repetition.
struct MedianCaseSpec
{
   const char *name;
   MedianCase function;
   int iterations;
};

// Registers each case for its iterations and that many repetitions
// (medians only, real time in milliseconds), runs them interleaved and
// hands the medians to the summary; the exit code of main.
inline int RunMedianCases(int argc, char **argv, const std::vector<MedianCaseSpec> &cases, int repetitions,
                          void (*summary)(const MedianTimeReporter &reporter))
{
   for (const MedianCaseSpec &c : cases)
      benchmark::RegisterBenchmark(c.name, c.function)
          ->Iterations(c.iterations)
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

// The same with one number of iterations for every case.
inline int RunMedianCases(int argc, char **argv, std::initializer_list<std::pair<const char *, MedianCase>> cases, int iterations,
                          int repetitions, void (*summary)(const MedianTimeReporter &reporter))
{
   std::vector<MedianCaseSpec> specs;
   for (const auto &[name, function] : cases)
      specs.push_back({name, function, iterations});
   return RunMedianCases(argc, argv, specs, repetitions, summary);
}
