// Speed of polling, in one run:
//   IC-1: 5 000 ICMP targets (loopback, and one in ten an unassigned address
//   of a namespace subnet that never answers), each the target of one
//   node's ICMP poll on a "POLLERS" pool, beside fping -C1 over the same
//   list with the same time-out; goals: at least 0.5 of fping's pings per
//   second, and an unanswered target holds its pool thread for less than
//   the time-out.
//   poll-bench [-n repetitions] [-t threads]
#include "icmp-bench.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char *argv[])
{
   IcmpBenchSettings icmp;
   int option;
   while ((option = getopt(argc, argv, "n:t:")) != -1)
   {
      switch (option)
      {
      case 'n':
         icmp.repetitions = atoi(optarg);
         break;
      case 't':
         icmp.threads = atoi(optarg);
         break;
      default:
         fprintf(stderr, "usage: poll-bench [-n repetitions] [-t threads]\n");
         return 2;
      }
   }
   return RunIcmpBench(icmp) ? 0 : 1;
}
