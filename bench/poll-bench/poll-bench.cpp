// Speed of the poll manager, in one run:
//   PM-1: the scan of 100 000 objects with every poll type and nothing due,
//         beside a bare walk over the same objects reading one field each;
//         goal: at most 3 times its time, and no allocation per scan;
//   PM-2: 20 000 status polls due at once, with polls that do nothing;
//         goal: all started within 5 s;
//   IC-1: 5 000 ICMP targets (loopback, and one in ten an unassigned address
//         of a namespace subnet that never answers), each the target of one
//         node's ICMP poll on a "POLLERS" pool, beside fping -C1 over the
//         same list with the same time-out; goals: at least 0.5 of fping's
//         pings per second, and an unanswered target holds its pool thread
//         for less than the time-out.
// The scan and the walk run interleaved, several times, beside the scan
// that runs every due check (after a change of an interval setting); the
// summary prints the medians and the ratio.
//   poll-bench [benchmark options]
#include "bench-core-main.h"
#include "icmp-bench.h"
#include "manager-bench.h"

#include <cstdio>
#include <cstdlib>
#include <new>

std::atomic<uint64_t> g_allocations{0};

void *operator new(size_t size)
{
   g_allocations++;
   if (void *block = malloc(size))
      return block;
   throw std::bad_alloc();
}

void operator delete(void *block) noexcept
{
   free(block);
}

void operator delete(void *block, size_t) noexcept
{
   free(block);
}

namespace
{
constexpr int SCANS_PER_RUN = 20;
constexpr int REPETITIONS = 9;
constexpr double SCAN_RATIO_GOAL = 3.0;
constexpr double START_SECONDS_GOAL = 5.0;

bool s_goalsMet = true;

void PrintScanFigures(const MedianTimeReporter &reporter)
{
   double scan = reporter.median("PM-1/scan");
   double bare = reporter.median("PM-1/bare-walk");
   double fullCheck = reporter.median("PM-1/full-check");
   double ratio = (bare > 0) ? scan / bare : 0;
   uint64_t allocations = AllocationsPerScan();
   printf("\nPM-1: scan of %d objects, nothing due: %.3f ms; bare walk: %.3f ms; ratio %.2f (goal at most %.1f); "
          "allocations per scan: %llu (goal 0); every due check: %.3f ms\n",
          SCAN_OBJECTS, scan, bare, ratio, SCAN_RATIO_GOAL, static_cast<unsigned long long>(allocations), fullCheck);
   s_goalsMet = s_goalsMet && (scan > 0) && (ratio <= SCAN_RATIO_GOAL) && (allocations == 0);
}
} // namespace

int BenchMain(int argc, char **argv)
{
   PrepareScanObjects();
   int result = RunMedianCases(argc, argv, {{"PM-1/scan", ScanWithNothingDue}, {"PM-1/bare-walk", BareWalk}, {"PM-1/full-check", ScanCheckingEveryObject}}, SCANS_PER_RUN, REPETITIONS,
                               PrintScanFigures);
   double seconds = SecondsToStartDueStatusPolls();
   printf("PM-2: %d status polls due at once, all started in %.3f s (goal at most %.1f s)\n", DUE_STATUS_POLLS, seconds,
          START_SECONDS_GOAL);
   s_goalsMet = s_goalsMet && (seconds <= START_SECONDS_GOAL);
   s_goalsMet = RunIcmpBench(IcmpBenchSettings()) && s_goalsMet;
   return (result == 0 && s_goalsMet) ? 0 : 1;
}
