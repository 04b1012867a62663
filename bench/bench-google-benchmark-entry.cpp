// The entry of a benchmark program on the server core that only registers
// Google Benchmark cases: the library's own run, started by the core's bench
// main once the folders are connected.
#include "bench-core-main.h"

#include <benchmark/benchmark.h>

int BenchMain(int argc, char **argv)
{
   benchmark::Initialize(&argc, argv);
   if (benchmark::ReportUnrecognizedArguments(argc, argv))
      return 1;
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   return 0;
}
