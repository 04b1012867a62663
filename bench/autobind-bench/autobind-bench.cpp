// Speed of automatic binding, in one run:
//   - filter runs per second of the containers' binding pass, for a trivial
//     filter and for one reading three custom attributes, 500 owners over
//     10,000 node candidates on 8 threads, beside the bare VM running the
//     same compiled filters over the same candidates in the same run; goal:
//     at least 0.5 of the bare rate, and at least 200,000 trivial runs per
//     second per thread;
//   - filter runs per second of 16 circuits' binding polls over 250,000
//     interfaces on 8 threads, beside the bare VM running the same
//     compiled filter over the same interfaces; goal: at least 0.5 of the
//     bare rate;
//   - filter runs per second of 100 network maps' binding polls over 50,000
//     candidates on 8 threads, beside the bare VM running the same compiled
//     filter over the same candidates; goal: at least 0.7 of the bare rate;
//   - the status poll of one node's 48 interfaces over the loopback snmpd
//     beside snmpbulkwalk of ifTable on the same agent; goal: at most twice
//     its time.
// Every case runs several times, the cases interleaved, and the summary
// prints the medians and the ratios.
//   autobind-bench [-n repetitions] [-o owners] [-c candidates] [-t threads]
#include "bench-core-main.h"
#include "circuit-bench.h"
#include "filter-bench.h"
#include "interface-poll-bench.h"
#include "map-bench.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int BenchMain(int argc, char *argv[])
{
   FilterBenchSettings filters;
   int option;
   while ((option = getopt(argc, argv, "n:o:c:t:")) != -1)
   {
      switch (option)
      {
      case 'n':
         filters.repetitions = atoi(optarg);
         break;
      case 'o':
         filters.owners = atoi(optarg);
         break;
      case 'c':
         filters.candidates = atoi(optarg);
         break;
      case 't':
         filters.threads = atoi(optarg);
         break;
      default:
         fprintf(stderr, "usage: autobind-bench [-n repetitions] [-o owners] [-c candidates] [-t threads]\n");
         return 2;
      }
   }
   bool filterGoalsMet = RunFilterBench(filters);
   CircuitBenchSettings circuits;
   circuits.repetitions = filters.repetitions;
   circuits.threads = filters.threads;
   bool circuitGoalMet = RunCircuitBench(circuits);
   MapAutoBindBenchSettings maps;
   maps.repetitions = filters.repetitions;
   maps.threads = filters.threads;
   bool mapGoalMet = RunMapAutoBindBench(maps);
   int pollResult = RunInterfacePollBench(argv[0]);
   return (filterGoalsMet && circuitGoalMet && mapGoalMet && pollResult == 0) ? 0 : 1;
}
