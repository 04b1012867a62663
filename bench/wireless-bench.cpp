// A wireless domain's configuration poll over the access points of the
// bridge module WLTEST (the tests' module, built beside this program), for
// 500 and for 5,000 access points with two radios each, in one run:
//   create    the first poll, which creates every access point
//   refresh   a later poll, which finds every one known (timed, repeated),
//             with cold caches as a server's periodic poll meets them
//   warm      the same poll again at once, its data still in the caches
// The cold refresh of 5,000 may take at most 12 times that of 500: each
// record is matched by MAC address through an index, not by a walk of the
// domain's children. So may the creating poll: each new access point is
// linked without a walk of the domain's children, and the domain counts
// its children once for the poll, not once for each new access point.
// Warm, 500 access points fit in a core's own cache and 5,000 do not, which
// the ratio of the warm polls shows beside it. The configuration lives on a
// SQLite database made by the creation script; nothing is saved.
#include "bench-core-database.h"
#include "bench-core-main.h"

#include <ovcore-classes-accesspoint.h>
#include <ovcore-classes-wirelessdomain.h>
#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-objects-insert.h>

#include <benchmark/benchmark.h>
#include <ovsrvflags.h>
#include <ovtext.h>

#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <vector>

namespace
{
constexpr int REPETITIONS = 9;
constexpr double GOAL_RATIO = 12.0;

typedef void (*SetAccessPoints)(const ObjectArray<AccessPointInfo> *accessPoints);

bool Prepare()
{
   static bool ready = []
   {
      if (!StartCoreDatabase("wireless.db"))
         return false;
      g_moduleLoadList.add(L"" WIRELESS_BRIDGE_MODULE);
      return LoadServerModules() && (g_moduleList.size() > 0);
   }();
   return ready;
}

SetAccessPoints BridgeScript()
{
   return reinterpret_cast<SetAccessPoints>(dlsym(g_moduleList.get(g_moduleList.size() - 1)->handle, "WirelessTestBridgeSetAccessPoints"));
}

RadioInterfaceInfo Radio(uint32_t index, int accessPoint)
{
   RadioInterfaceInfo radio = {};
   radio.index = index;
   swprintf(radio.name, 64, L"ap-%d-radio-%u", accessPoint, index);
   radio.bssid[0] = 0x02;
   memcpy(&radio.bssid[1], &accessPoint, sizeof(int));
   radio.bssid[5] = static_cast<uint8_t>(index);
   wcslcpy(radio.ssid, L"campus", 33);
   radio.band = (index == 1) ? RADIO_BAND_2_4_GHZ : RADIO_BAND_5_GHZ;
   radio.frequency = (index == 1) ? 2412 : 5180;
   radio.channel = (index == 1) ? 1 : 36;
   return radio;
}

void ScriptAccessPoints(int count)
{
   ObjectArray<AccessPointInfo> list(count, 16, Ownership::True);
   for (int i = 0; i < count; i++)
   {
      uint8_t mac[6] = {0x02, 0x10, 0, 0, 0, 0};
      memcpy(&mac[2], &i, sizeof(int));
      wchar_t name[32];
      swprintf(name, 32, L"ap-%d", i);
      auto info = new AccessPointInfo(static_cast<uint32_t>(i), MacAddress(mac, 6), InetAddress(0x0A000000 + i), AP_UP, name, L"Vendor",
                                      L"Model", nullptr);
      info->radioInterfaces.add(Radio(1, i));
      info->radioInterfaces.add(Radio(2, i));
      list.add(info);
   }
   BridgeScript()(&list);
}

// Writes more memory than the caches hold, so that the next poll finds
// none of its data there.
void EvictCaches()
{
   static std::vector<char> buffer(256 * 1024 * 1024);
   static char round = 0;
   round++;
   for (size_t i = 0; i < buffer.size(); i += 64)
      buffer[i] = round;
   benchmark::ClobberMemory();
}

double PollSeconds(const std::shared_ptr<WirelessDomain> &domain)
{
   PollerInfo poller(PollType::CONFIGURATION, domain);
   auto start = std::chrono::steady_clock::now();
   domain->configurationPoll(&poller, nullptr, 0);
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One domain per size, made and polled once (creating its access points)
// on first use.
struct Domain
{
   std::shared_ptr<WirelessDomain> object;
   double createSeconds;
};

Domain &DomainOf(int count)
{
   static std::map<int, Domain> domains;
   auto it = domains.find(count);
   if (it != domains.end())
      return it->second;
   auto domain = std::make_shared<WirelessDomain>(String::format(L"domain-%d", count));
   NetObjInsert(domain, true, false);
   domain->setCustomAttribute(L"wlanlink", SharedString(L"TESTBRIDGE"), 0, StateChange::IGNORE);
   ScriptAccessPoints(count);
   double seconds = PollSeconds(domain);
   return domains[count] = Domain{domain, seconds};
}

void ConfigurationPoll(benchmark::State &state)
{
   if (!Prepare())
   {
      state.SkipWithError("no database or bridge module");
      return;
   }
   int count = static_cast<int>(state.range(0));
   Domain &domain = DomainOf(count);
   ScriptAccessPoints(count);
   double cold = 0, warm = 0;
   for (auto _ : state)
   {
      state.PauseTiming();
      EvictCaches();
      state.ResumeTiming();
      cold += PollSeconds(domain.object);
      warm += PollSeconds(domain.object);
   }
   state.counters["refresh_s"] = cold / static_cast<double>(state.iterations());
   state.counters["warm_s"] = warm / static_cast<double>(state.iterations());
   state.counters["create_s"] = domain.createSeconds;
   state.counters["access_points"] = static_cast<double>(domain.object->getAccessPoints().size());
}

class SummaryReporter : public benchmark::ConsoleReporter
{
 public:
   void ReportRuns(const std::vector<Run> &runs) override
   {
      for (const Run &run : runs)
      {
         if (run.aggregate_name != "median" || run.error_occurred || (run.counters.count("refresh_s") == 0))
            continue;
         int count = static_cast<int>(run.counters.at("access_points").value);
         m_refresh[count] = run.counters.at("refresh_s").value;
         m_warm[count] = run.counters.at("warm_s").value;
         m_create[count] = run.counters.at("create_s").value;
      }
      ConsoleReporter::ReportRuns(runs);
   }

   void printSummary() const
   {
      if ((m_refresh.count(500) == 0) || (m_refresh.count(5000) == 0))
         return;
      double ratio = m_refresh.at(5000) / m_refresh.at(500);
      printf("\nSummary (medians of %d repetitions; create is the one first poll)\n", REPETITIONS);
      for (int count : {500, 5000})
         printf("  %5d access points: refresh %8.3f ms (warm %8.3f ms), create %8.3f ms\n", count, m_refresh.at(count) * 1000,
                m_warm.at(count) * 1000, m_create.at(count) * 1000);
      printf("  refresh 5,000 / 500: %.2fx (goal <= %.0fx: %s); warm %.2fx\n", ratio, GOAL_RATIO, (ratio <= GOAL_RATIO) ? "met" : "MISSED",
             m_warm.at(5000) / m_warm.at(500));
      double createRatio = m_create.at(5000) / m_create.at(500);
      printf("  create 5,000 / 500: %.2fx (goal <= %.0fx: %s)\n", createRatio, GOAL_RATIO, (createRatio <= GOAL_RATIO) ? "met" : "MISSED");
   }

 private:
   std::map<int, double> m_refresh, m_warm, m_create;
};
} // namespace

int BenchMain(int argc, char **argv)
{
   benchmark::RegisterBenchmark("wireless-domain-configuration-poll", ConfigurationPoll)
       ->Arg(500)
       ->Arg(5000)
       ->Iterations(5)
       ->Repetitions(REPETITIONS)
       ->ReportAggregatesOnly(true)
       ->Unit(benchmark::kMillisecond);
   benchmark::Initialize(&argc, argv);
   SummaryReporter reporter;
   benchmark::RunSpecifiedBenchmarks(&reporter);
   reporter.printSummary();
   benchmark::Shutdown();
   return 0;
}
