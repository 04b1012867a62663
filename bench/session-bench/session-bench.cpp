// Speed of the client sessions beside a minimal echo server over the same
// framing and background socket pollers, in one run.
//
// CS-1: sessions (62 per poller) send keep-alives and a request by turns,
// one outstanding each, plain and then encrypted; requests/s, p99 and CPU
// per request of each server; goal: the sessions reach at least 0.5 of the
// echo server's rate. An encrypted session's request is a module's code; a
// plain session's is the server information, one of the few codes the
// dispatcher serves without encryption (a module's code would stop at the
// encryption gate); its handler answers "not implemented" until it is
// built, after the same gates and table look-up. CS-2: the server pushes
// messages to 998 reading sessions, once with a 999th that reads nothing;
// goal: the readers' p99 with the slow reader within 1.5x of the run
// without it; each run also tells how long a push held the pushing thread.
// Runs alternate and the summary gives the medians.
//   session-bench [-n runs] [-s sessions] [-r requests per session] [-t driver threads]
//                 [-p pushes] [-i push interval ms] [-b push payload bytes]
#include "bench-core-main.h"
#include "bench-int-options.h"
#include "bench-target.h"
#include "median.h"
#include "session-swarm.h"

#include <ovcp-codes.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// A code outside the command table, which the dispatcher hands to the modules.
constexpr uint16_t MODULE_CODE = 0x7E01;
constexpr uint32_t REQUEST_LIMIT_MS = 120000;
constexpr uint32_t PUSH_LIMIT_MS = 10000;
constexpr double RATE_GOAL = 0.5;
constexpr double SLOW_READER_GOAL = 1.5;

struct Options
{
   int runs = 5;
   int sessions = 1000;
   int requests = 200;
   int threads = 4;
   // A push reaches every session through its own posted copy, which costs
   // the pushing thread tens of microseconds a session on a busy machine:
   // 100 ms apart leaves the fan-out room. The slow reader's share (4.8 MB)
   // is more than the socket buffers of both ends hold (at most 4 MB and
   // 4 KB), so that sends to it wait.
   int pushes = 100;
   int pushIntervalMs = 100;
   int payload = 49152;
};

struct TargetRuns
{
   BenchTarget *target;
   SessionSwarm swarm;
   std::vector<double> rates, p99s, cpus;
};

void PrintRequests(const char *name, const RequestFigures &f)
{
   printf("    %-22s %10.0f req/s  p99 %7.2f ms  %7.1f CPU us/req  (%lld unanswered)\n", name, f.requestsPerSecond, f.p99Ms,
          f.cpuUsPerRequest, static_cast<long long>(f.unanswered));
   fflush(stdout);
}

// False when a swarm could not connect.
bool RunRequestCase(const Options &options, const std::vector<BenchTarget *> &targets, bool encrypted)
{
   printf("CS-1 %s: %d sessions, %d requests each\n", encrypted ? "encrypted" : "plain", options.sessions, options.requests);
   std::vector<std::unique_ptr<TargetRuns>> runs;
   for (BenchTarget *target : targets)
   {
      runs.push_back(std::unique_ptr<TargetRuns>(new TargetRuns{target, SessionSwarm(options.threads), {}, {}, {}}));
      if (!runs.back()->swarm.connect(target->port(), options.sessions, encrypted))
      {
         fprintf(stderr, "session-bench: the sessions of %s did not all connect\n", target->name());
         return false;
      }
      if (!target->admit(options.sessions))
      {
         fprintf(stderr, "session-bench: the sessions of %s did not all register\n", target->name());
         return false;
      }
   }
   uint16_t code = encrypted ? MODULE_CODE : static_cast<uint16_t>(CMD_GET_SERVER_INFO);
   for (int run = 0; run < options.runs; run++)
   {
      printf("  run %d\n", run + 1);
      // Alternate the order so neither server always runs on a warmer machine.
      for (size_t k = 0; k < runs.size(); k++)
      {
         TargetRuns &r = *runs[(run % 2 == 0) ? k : runs.size() - 1 - k];
         RequestFigures f = r.swarm.runRequests(code, options.requests, REQUEST_LIMIT_MS);
         r.rates.push_back(f.requestsPerSecond);
         r.p99s.push_back(f.p99Ms);
         r.cpus.push_back(f.cpuUsPerRequest);
         PrintRequests(r.target->name(), f);
      }
   }
   printf("  median of %d runs\n", options.runs);
   for (const auto &r : runs)
      printf("    %-22s %10.0f req/s  p99 %7.2f ms  %7.1f CPU us/req\n", r->target->name(), Median(r->rates), Median(r->p99s),
             Median(r->cpus));
   double ratio = Median(runs[1]->rates) / Median(runs[0]->rates);
   printf("    sessions / echo rate %5.2fx  (goal >= %.1fx: %s)\n\n", ratio, RATE_GOAL, (ratio >= RATE_GOAL) ? "met" : "NOT met");
   return true;
}

// The readers' p99 of one run; negative when the sessions did not connect.
double PushRun(const Options &options, BenchTarget *target, bool slowReader)
{
   SessionSwarm swarm(options.threads);
   int sessions = options.sessions - 2;
   if (!swarm.connect(target->port(), sessions, true) || (slowReader && !swarm.addSlowReader(target->port(), true)) ||
       !target->admit(slowReader ? sessions + 1 : sessions))
      return -1;
   PushFigures f = swarm.receivePushes(target, options.pushes, static_cast<uint32_t>(options.pushIntervalMs),
                                       static_cast<size_t>(options.payload), PUSH_LIMIT_MS);
   printf("    %-22s p99 %7.2f ms  (%lld received, %lld missing; %lld pushed, %.2f ms a push)\n",
          slowReader ? "with the slow reader" : "without it", f.p99Ms, static_cast<long long>(f.received),
          static_cast<long long>(f.missing), static_cast<long long>(f.pushed), f.pushCallP50Ms);
   fflush(stdout);
   return f.p99Ms;
}

bool RunSlowReaderCase(const Options &options, BenchTarget *target)
{
   printf("CS-2: %d reading sessions, %d pushes of %d bytes %d ms apart\n", options.sessions - 2, options.pushes, options.payload,
          options.pushIntervalMs);
   std::vector<double> with, without;
   for (int run = 0; run < options.runs; run++)
   {
      printf("  run %d\n", run + 1);
      for (int k = 0; k < 2; k++)
      {
         bool slow = ((run + k) % 2 == 0);
         double p99 = PushRun(options, target, slow);
         if (p99 < 0)
         {
            fprintf(stderr, "session-bench: the sessions did not all connect\n");
            return false;
         }
         (slow ? with : without).push_back(p99);
      }
   }
   printf("  median of %d runs: p99 %.2f ms with the slow reader, %.2f ms without", options.runs, Median(with), Median(without));
   if (std::isinf(Median(without)))
   {
      printf("  (not comparable: pushes were lost without the slow reader too; push less)\n\n");
      return true;
   }
   double ratio = Median(with) / Median(without);
   printf("  %5.2fx  (goal <= %.1fx: %s)\n\n", ratio, SLOW_READER_GOAL, (ratio <= SLOW_READER_GOAL) ? "met" : "NOT met");
   return true;
}

bool ParseOptions(int argc, char *argv[], Options *o)
{
   if (!ParseIntOptions(argc, argv,
                        {{'n', &o->runs},
                         {'s', &o->sessions},
                         {'r', &o->requests},
                         {'t', &o->threads},
                         {'p', &o->pushes},
                         {'i', &o->pushIntervalMs},
                         {'b', &o->payload}}))
      return false;
   o->sessions = std::max(3, o->sessions);
   return true;
}
} // namespace

int BenchMain(int argc, char *argv[])
{
   Options options;
   if (!ParseOptions(argc, argv, &options))
   {
      fprintf(stderr, "Usage: session-bench [-n runs] [-s sessions] [-r requests per session] [-t driver threads] [-p pushes] "
                      "[-i push interval ms] [-b push payload bytes]\n");
      return 1;
   }
   std::unique_ptr<BenchTarget> echo = StartEchoTarget();
   if (echo == nullptr)
   {
      fprintf(stderr, "session-bench: the echo server cannot listen\n");
      return 1;
   }
   std::vector<BenchTarget *> targets{echo.get()};
   std::unique_ptr<BenchTarget> sessions = StartSessionServerTarget(MODULE_CODE);
   if (sessions == nullptr)
   {
      fprintf(stderr, "session-bench: the client sessions do not start\n");
      return 1;
   }
   targets.push_back(sessions.get());
   if (!RunRequestCase(options, targets, false) || !RunRequestCase(options, targets, true))
      return 1;
   return RunSlowReaderCase(options, sessions.get()) ? 0 : 1;
}
