// IC-1: ICMP polls of nodes on the "POLLERS" pool beside fping -C1 over the
// same targets.
#pragma once

struct IcmpBenchSettings
{
   int repetitions = 2;
   int threads = 64;
   int targets = 5000;
   // Every tenth target never answers.
   int silentEvery = 10;
   int timeoutMs = 500;
};

// Prints the figures; false when a goal is missed or the run cannot be made.
bool RunIcmpBench(const IcmpBenchSettings &settings);
