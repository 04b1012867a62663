// Filter runs per second of the containers' binding pass beside the bare
// VM running the same compiled filters over the same candidates.
#pragma once

struct FilterBenchSettings
{
   int repetitions = 5;
   int owners = 500;
   int candidates = 10000;
   int threads = 8;
};

// Prints the rates and ratios; false when a goal is missed.
bool RunFilterBench(const FilterBenchSettings &settings);
