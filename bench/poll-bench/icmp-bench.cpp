// Each round polls every node once on a pool of its own, as the poll
// manager queues the scheduled ICMP polls, then runs fping over the same
// addresses, so that both meet the same host state; the summary takes the
// medians of the rounds. While the polls run the pool's busy threads are
// sampled, above all while only the unanswered pings are outstanding.
#include "icmp-bench.h"

#include "bench-core-database.h"
#include "network-namespace.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-poller-count.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-server.h>
#include <ovcore-kernel-settings.h>

#include <ovsrvflags.h>
#include <ovthread.h>
#include <ovthreadpool.h>
#include <ovtime.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
constexpr double GOAL_RATE_RATIO = 0.5;
// An unanswered target may hold its thread for this share of the time-out
// at most; a blocking ping holds it for all of it.
constexpr double GOAL_HOLD_SHARE = 0.9;

struct IcmpTarget
{
   std::shared_ptr<Node> node;
   InetAddress address;
   bool silent;
};

struct RoundFigures
{
   double pollRate;
   double fpingRate;
   // Median time one unanswered target's poll held its thread.
   double silentHoldMs;
   int peakBusyThreads;
   // While every answered poll had ended and no unanswered one yet: -1
   // when no sample fell into that time.
   int busyThreadsWhileUnanswered;
   int answered;
   int lost;
};

// Loopback targets stand as "A:" targets (a primary address may not be
// loopback), the silent ones as primary addresses.
std::vector<IcmpTarget> MakeTargets(const IcmpBenchSettings &settings, const SilentSubnet &subnet)
{
   std::vector<IcmpTarget> targets;
   int silentCount = 0;
   for (int i = 0; i < settings.targets; i++)
   {
      bool silent = subnet.unavailable().empty() && (i % settings.silentEvery == 0) && (silentCount < SilentSubnet::SILENT_ADDRESSES);
      InetAddress address = silent ? subnet.silentAddress(silentCount++)
                                   : InetAddress::parse(("127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1)).c_str());
      auto node = std::make_shared<Node>((L"icmp-" + std::to_wstring(i)).c_str(), address, 0);
      node->setIcmpPolling(1);
      if (!silent)
      {
         InetAddressList list;
         list.add(address);
         node->setIcmpTargets(list);
      }
      targets.push_back({node, address, silent});
   }
   return targets;
}

double Median(std::vector<double> values)
{
   if (values.empty())
      return 0;
   std::sort(values.begin(), values.end());
   return values[values.size() / 2];
}

int CountSilent(const std::vector<IcmpTarget> &targets)
{
   return static_cast<int>(std::count_if(targets.begin(), targets.end(), [](const IcmpTarget &t) { return t.silent; }));
}

// Until every poll ended (each poll's poller is gone then).
void SampleBusyThreads(ThreadPool *pool, int silentCount, RoundFigures *figures)
{
   figures->peakBusyThreads = 0;
   figures->busyThreadsWhileUnanswered = -1;
   while (true)
   {
      int running = GetPollerCount();
      ThreadPoolInfo info;
      ThreadPoolGetInfo(pool, &info);
      // The pool tells its busy threads as a share in per cent.
      int busy = (info.usage * info.curThreads + 50) / 100;
      figures->peakBusyThreads = std::max(figures->peakBusyThreads, busy);
      if (running == silentCount)
         figures->busyThreadsWhileUnanswered = std::max(figures->busyThreadsWhileUnanswered, busy);
      if (running == 0)
         return;
      ThreadSleepMs(1);
   }
}

// Polls every node once as scheduled polls; fills the pings per second,
// the hold times and the busy threads.
void PollAll(const IcmpBenchSettings &settings, const std::vector<IcmpTarget> &targets, RoundFigures *figures)
{
   ThreadPool *pool = ThreadPoolCreate(L"POLLERS", settings.threads, settings.threads);
   g_pollerThreadPool = pool;
   std::mutex lock;
   std::vector<double> silentHolds;
   std::vector<std::function<void()>> tasks;
   int64_t start = GetCurrentTimeMs();
   for (const IcmpTarget &target : targets)
   {
      if (!target.node->lockForIcmpPoll())
         continue;
      PollerInfo *poller = RegisterPoller(PollType::ICMP, target.node);
      tasks.push_back(
          [&, target, poller]
          {
             int64_t pollStart = GetCurrentTimeMs();
             target.node->doIcmpPoll(poller);
             double held = static_cast<double>(GetCurrentTimeMs() - pollStart);
             if (!target.silent)
                return;
             std::lock_guard<std::mutex> guard(lock);
             silentHolds.push_back(held);
          });
   }
   ThreadPoolExecuteTasks(pool, std::move(tasks));
   SampleBusyThreads(pool, CountSilent(targets), figures);
   double seconds = static_cast<double>(GetCurrentTimeMs() - start) / 1000.0;
   ThreadPoolDestroy(pool);
   g_pollerThreadPool = nullptr;
   figures->pollRate = static_cast<double>(targets.size()) / seconds;
   figures->silentHoldMs = Median(silentHolds);
}

double FpingAll(const IcmpBenchSettings &settings, const std::vector<IcmpTarget> &targets)
{
   std::string list = SQLiteFile("fping-targets.txt");
   {
      std::ofstream out(list);
      char text[64];
      for (const IcmpTarget &target : targets)
         out << target.address.toStringA(text) << "\n";
   }
   std::string command = "fping -C1 -q -t " + std::to_string(settings.timeoutMs) + " -f " + list + " >/dev/null 2>&1";
   int64_t start = GetCurrentTimeMs();
   int status = system(command.c_str());
   double seconds = static_cast<double>(GetCurrentTimeMs() - start) / 1000.0;
   // fping exits 1 when some target did not answer, which is the case here.
   if (!WIFEXITED(status) || (WEXITSTATUS(status) > 1))
      return 0;
   return static_cast<double>(targets.size()) / seconds;
}

// Targets whose collector holds an answer, and those holding a loss.
void CountResults(const std::vector<IcmpTarget> &targets, RoundFigures *figures)
{
   figures->answered = 0;
   figures->lost = 0;
   for (const IcmpTarget &target : targets)
   {
      std::wstring name = target.silent ? L"PRI" : L"A:" + std::wstring(target.address.toString().cstr());
      uint32_t loss;
      if (!target.node->getIcmpStatistics(name.c_str(), nullptr, nullptr, nullptr, nullptr, &loss, nullptr))
         continue;
      if (loss == 0)
         figures->answered++;
      else
         figures->lost++;
   }
}
} // namespace

bool RunIcmpBench(const IcmpBenchSettings &settings)
{
   static bool ready = StartCoreDatabase("icmp.db");
   if (!ready)
   {
      printf("IC-1: the benchmark database cannot be made\n");
      return false;
   }
   SilentSubnet subnet;
   if (!subnet.unavailable().empty())
      printf("IC-1: %s; every target is a loopback address\n", subnet.unavailable().c_str());
   g_icmpPingTimeout = static_cast<uint32_t>(settings.timeoutMs);
   // The state change events are not what is measured.
   g_pollCountForStatusChange = 1000000;

   std::vector<RoundFigures> rounds;
   for (int r = 0; r < settings.repetitions; r++)
   {
      std::vector<IcmpTarget> targets = MakeTargets(settings, subnet);
      RoundFigures figures;
      PollAll(settings, targets, &figures);
      CountResults(targets, &figures);
      figures.fpingRate = FpingAll(settings, targets);
      printf("IC-1 round %d: polls %.0f pings/s, fping -C1 %.0f pings/s, unanswered target held its thread %.0f ms (time-out %d ms), "
             "pool threads busy: peak %d of %d, %d while only unanswered pings were out, %d answered, %d lost\n",
             r + 1, figures.pollRate, figures.fpingRate, figures.silentHoldMs, settings.timeoutMs, figures.peakBusyThreads,
             settings.threads, figures.busyThreadsWhileUnanswered, figures.answered, figures.lost);
      fflush(stdout);
      rounds.push_back(figures);
   }

   std::vector<double> pollRates, fpingRates, holds;
   int busyWhileUnanswered = -1;
   for (const RoundFigures &f : rounds)
   {
      pollRates.push_back(f.pollRate);
      fpingRates.push_back(f.fpingRate);
      holds.push_back(f.silentHoldMs);
      busyWhileUnanswered = std::max(busyWhileUnanswered, f.busyThreadsWhileUnanswered);
   }
   double pollRate = Median(pollRates), fpingRate = Median(fpingRates), hold = Median(holds);
   double rateRatio = (fpingRate > 0) ? pollRate / fpingRate : 0;
   double holdRatio = hold / settings.timeoutMs;
   bool rateMet = rateRatio >= GOAL_RATE_RATIO;
   bool holdMet = holdRatio < GOAL_HOLD_SHARE;
   printf("IC-1 summary (%d targets, %d unanswered, %d threads, medians of %d rounds): polls %.0f pings/s, fping -C1 %.0f pings/s, "
          "ratio %.2f (goal >= %.1f: %s); unanswered hold %.0f ms = %.2f of the time-out (goal < %.1f: %s); "
          "pool threads busy while only unanswered pings were out: at most %d of %d\n",
          settings.targets, subnet.unavailable().empty() ? settings.targets / settings.silentEvery : 0, settings.threads,
          settings.repetitions, pollRate, fpingRate, rateRatio, GOAL_RATE_RATIO, rateMet ? "met" : "MISSED", hold, holdRatio,
          GOAL_HOLD_SHARE, holdMet ? "met" : "MISSED", busyWhileUnanswered, settings.threads);
   return rateMet && holdMet;
}
