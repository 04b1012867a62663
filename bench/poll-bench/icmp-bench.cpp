// Each round polls every node once on a pool of its own, then runs fping
// over the same addresses, so that both meet the same host state; the
// summary takes the medians of the rounds.
#include "icmp-bench.h"

#include "bench-core-database.h"
#include "silent-subnet.h"

#include <ovcore-configvars.h>
#include <ovcore-nodes-node.h>
#include <ovcore-settings.h>

#include <ovsrvflags.h>
#include <ovthreadpool.h>
#include <ovtime.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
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

// Polls every node once; returns the pings per second and fills the hold
// times of the unanswered targets.
double PollAll(const IcmpBenchSettings &settings, const std::vector<IcmpTarget> &targets, std::vector<double> *silentHolds)
{
   ThreadPool *pool = ThreadPoolCreate(L"POLLERS", settings.threads, settings.threads);
   std::mutex lock;
   std::condition_variable done;
   size_t finished = 0;
   std::vector<std::function<void()>> tasks;
   int64_t start = GetCurrentTimeMs();
   for (const IcmpTarget &target : targets)
   {
      tasks.push_back(
          [&, target]
          {
             int64_t pollStart = GetCurrentTimeMs();
             target.node->icmpPoll(nullptr);
             double held = static_cast<double>(GetCurrentTimeMs() - pollStart);
             std::lock_guard<std::mutex> guard(lock);
             if (target.silent)
                silentHolds->push_back(held);
             if (++finished == targets.size())
                done.notify_one();
          });
   }
   ThreadPoolExecuteTasks(pool, std::move(tasks));
   {
      std::unique_lock<std::mutex> guard(lock);
      done.wait(guard, [&] { return finished == targets.size(); });
   }
   double seconds = static_cast<double>(GetCurrentTimeMs() - start) / 1000.0;
   ThreadPoolDestroy(pool);
   return static_cast<double>(targets.size()) / seconds;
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
      std::vector<double> silentHolds;
      RoundFigures figures;
      figures.pollRate = PollAll(settings, targets, &silentHolds);
      figures.silentHoldMs = Median(silentHolds);
      CountResults(targets, &figures);
      figures.fpingRate = FpingAll(settings, targets);
      printf("IC-1 round %d: polls %.0f pings/s, fping -C1 %.0f pings/s, unanswered target held its thread %.0f ms (time-out %d ms), "
             "%d answered, %d lost\n",
             r + 1, figures.pollRate, figures.fpingRate, figures.silentHoldMs, settings.timeoutMs, figures.answered, figures.lost);
      fflush(stdout);
      rounds.push_back(figures);
   }

   std::vector<double> pollRates, fpingRates, holds;
   for (const RoundFigures &f : rounds)
   {
      pollRates.push_back(f.pollRate);
      fpingRates.push_back(f.fpingRate);
      holds.push_back(f.silentHoldMs);
   }
   double pollRate = Median(pollRates), fpingRate = Median(fpingRates), hold = Median(holds);
   double rateRatio = (fpingRate > 0) ? pollRate / fpingRate : 0;
   double holdRatio = hold / settings.timeoutMs;
   bool rateMet = rateRatio >= GOAL_RATE_RATIO;
   bool holdMet = holdRatio < GOAL_HOLD_SHARE;
   printf("IC-1 summary (%d targets, %d unanswered, %d threads, medians of %d rounds): polls %.0f pings/s, fping -C1 %.0f pings/s, "
          "ratio %.2f (goal >= %.1f: %s); unanswered hold %.0f ms = %.2f of the time-out (goal < %.1f: %s)\n",
          settings.targets, subnet.unavailable().empty() ? settings.targets / settings.silentEvery : 0, settings.threads,
          settings.repetitions, pollRate, fpingRate, rateRatio, GOAL_RATE_RATIO, rateMet ? "met" : "MISSED", hold, holdRatio,
          GOAL_HOLD_SHARE, holdMet ? "met" : "MISSED");
   return rateMet && holdMet;
}
