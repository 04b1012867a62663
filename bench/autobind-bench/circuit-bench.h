// Filter runs per second of circuits' binding polls over the server's
// interfaces beside the bare VM running the same compiled filter over the
// same interfaces.
#pragma once

struct CircuitBenchSettings
{
   int repetitions = 5;
   int circuits = 16;
   int interfaces = 250000;
   int threads = 8;
};

// Prints the rates and the ratio; false when the goal is missed.
bool RunCircuitBench(const CircuitBenchSettings &settings);
