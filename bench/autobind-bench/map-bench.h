// Filter runs per second of network maps' binding polls beside the bare VM
// running the same compiled filter over the same candidates.
#pragma once

struct MapAutoBindBenchSettings
{
   int repetitions = 5;
   int maps = 100;
   int candidates = 50000;
   int threads = 8;
};

// Adds nodes until the maps have that many candidates; prints the rates
// and the ratio; false when the goal is missed.
bool RunMapAutoBindBench(const MapAutoBindBenchSettings &settings);
