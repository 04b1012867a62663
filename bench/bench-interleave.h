// Start-up of the benchmarks that print ratios: the repetitions of all cases
// run interleaved, so that a change of load on the shared machine while the
// benchmark runs falls on both sides of a ratio alike.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// False when an argument was not understood (reported).
inline bool InitializeInterleavedBenchmarks(int argc, char **argv)
{
   static std::string interleave = "--benchmark_enable_random_interleaving=true";
   static std::vector<char *> args;
   args.assign(argv, argv + argc);
   args.insert(args.begin() + 1, interleave.data());
   int count = static_cast<int>(args.size());
   benchmark::Initialize(&count, args.data());
   return !benchmark::ReportUnrecognizedArguments(count, args.data());
}
