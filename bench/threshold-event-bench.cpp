// A value's whole road to the event log, beside the check results of the
// peer monitor in bench/event-peers run first in the same command: items
// of test nodes take values through the node's new-value entry, each value
// crosses the item's threshold "last > 50" (100 and 0 in turn, so every
// value posts one activation or rearm event through the event builder),
// the event processor runs every event through the policy (50 rules with
// code and source filters by default, -r) and hands it to the event log writer, which
// stores it in event_log; the threshold state writer stores the thresholds'
// state and last events. No data writer runs, so the values themselves
// are not stored. The feeders hold back while the event queues are long,
// so the figures are of a steady road, not of a growing backlog. Reported
// per database: values/s and events/s (feed start to the last row
// committed), the CPU seconds of the whole process over that window
// (getrusage), values per CPU-second beside the peer's results per
// CPU-second and their ratio (goal: at least 10), and events lost
// (posted minus event_log rows; must be 0).
//
// The road to the alarm (-a): the last rule, filtering on the activation
// code and on every test node, raises the alarm keyed by the node and the
// item, so every activation updates its item's alarm, which the alarm
// writer stores; -w runs the event processor's workers (the source object
// as selector). Lost then counts the activations the alarms' repeat counts
// miss as well (the goal adds at least 100,000 events/s).
//
// Each database runs in a process of its own, as the event subsystem lives
// as long as its process:
//   threshold-event-bench [-m nodes] [-n items] [-f feeders] [-t seconds] [-b sqlite,pgsql]
//                         [-s peer services] [-p peer seconds] [-r rules] [-w workers] [-a]
// PostgreSQL: ORVANE_BENCH_PG_ENV and ORVANE_BENCH_PG_SOCKET as in bench-databases.h.
#include "bench-core-main.h"
#include "bench-cpu-time.h"
#include "bench-policy-rules.h"
#include "bench-process-cases.h"
#include "server/server-internal.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-datacoll.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-events-channel-status.h>
#include <ovcore-events-codes.h>
#include <ovcore-events-statistics.h>
#include <ovcore-events-rule.h>
#include <ovcore-events.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovcore-server.h>
#include <ovthreadpool.h>

#include <ovinetaddr.h>
#include <ovuuid.h>

#include <jansson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr uint32_t MAX_BACKLOG = 20000;
constexpr double GOAL_RATIO = 10;
constexpr double GOAL_ALARM_ROAD_EVENTS = 100000;

struct Options
{
   int nodes = 10;
   int items = 1000;
   int feeders = 2;
   int seconds = 10;
   std::vector<std::string> databases{"sqlite", "pgsql"};
   int peerServices = 20000;
   int peerSeconds = 10;
   int rules = 50;
   int workers = 1;
   bool alarms = false;
};

double ThreadCpuSeconds()
{
   timespec ts;
   clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
   return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double WallSeconds()
{
   return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The peer's results per CPU-second, 0 when it could not run.
double RunPeer(const Options &options)
{
   std::string command = "bash " EVENT_PEERS_DIR "/icinga2-dummy-checks.sh " + std::to_string(options.peerServices) + " " +
                         std::to_string(options.peerSeconds);
   FILE *out = popen(command.c_str(), "r");
   char line[256] = "";
   double perCpuSecond = 0;
   while (out != nullptr && fgets(line, sizeof(line), out) != nullptr)
   {
      printf("icinga2 %d dummy checks every second: %s", options.peerServices, line);
      const char *field = strstr(line, "per_cpu_second=");
      if (field != nullptr)
         perCpuSecond = atof(field + strlen("per_cpu_second="));
   }
   if (out != nullptr)
      pclose(out);
   if (perCpuSecond == 0)
      printf("icinga2 gave no rate: no ratio\n");
   fflush(stdout);
   return perCpuSecond;
}

struct Road
{
   std::vector<std::shared_ptr<Node>> nodes;
   std::vector<std::vector<std::shared_ptr<DCObject>>> items; // by node
};

Road BuildRoad(const Options &options)
{
   Road road;
   uint32_t nextId = 1;
   for (int n = 0; n < options.nodes; n++)
   {
      auto node = std::make_shared<Node>(String::format(L"bench-%d", n), InetAddress::parse(String::format(L"10.1.%d.1", n % 250)), 0);
      NetObjInsert(node, true, false);
      road.items.emplace_back();
      for (int i = 0; i < options.items; i++)
      {
         uint32_t id = nextId++;
         auto item = new DCItem(id, String::format(L"Bench.%d", i), DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                                DCI_RETENTION_DEFAULT, nullptr, node);
         auto threshold = new Threshold(item);
         threshold->setFunction(F_LAST, OP_GT, L"50");
         threshold->setSampleCounts(1, 1);
         threshold->setRepeatInterval(0);
         item->addThreshold(threshold);
         node->addDCObject(item, false, false);
         item->reloadCache(false);
         road.items.back().push_back(node->getDCObjectById(id, 0));
      }
      road.nodes.push_back(node);
   }
   return road;
}

// Every activation of the road's nodes raises or updates the alarm of its
// node and item.
std::shared_ptr<EPRule> AlarmRule(const Road &road)
{
   char guid[64];
   json_t *definition =
       json_pack("{s:s,s:i,s:[i],s:s,s:s,s:i,s:s}", "guid", uuid::generate().toStringA(guid), "flags",
                 RF_GENERATE_ALARM | RF_ALL_SEVERITIES, "events", SYS_THRESHOLD_REACHED, "alarmKey", "THRESHOLD_%i_%<dciId>",
                 "alarmMessage", "%m", "alarmSeverity", SEVERITY_FROM_EVENT, "comments", "Bench alarm rule");
   auto rule = std::make_shared<EPRule>(definition, nullptr);
   json_decref(definition);
   for (const auto &node : road.nodes)
      rule->addSource(node->getId());
   return rule;
}

void StartAlarms()
{
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 2, 4);
   StartDBWriter();
   InitAlarmManager();
   StartAlarmManagerThreads();
}

// Activations the alarms' repeat counts miss, once the writers have stored them.
int64_t StopAlarms()
{
   ShutdownAlarmManager();
   StopDBWriter();
   return QueryInt(L"SELECT count(*) FROM event_log WHERE event_code=17") - QueryInt(L"SELECT sum(repeat_count) FROM alarms");
}

void WaitForRoom()
{
   while (GetEventProcessorQueueSize() + GetEventLogWriterQueueSize() > MAX_BACKLOG)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// The feeder's share of the items: a slice of all items, node by node, so
// feeders beyond the count of nodes still have items of their own, as the
// collector workers of a server share the items of one node.
struct FeederItem
{
   Node *node;
   std::shared_ptr<DCObject> item;
};

std::vector<FeederItem> FeederShare(const Road &road, int feeder, int feeders)
{
   std::vector<FeederItem> all;
   for (size_t n = 0; n < road.nodes.size(); n++)
      for (const auto &item : road.items[n])
         all.push_back({road.nodes[n].get(), item});
   size_t first = all.size() * feeder / feeders, end = all.size() * (feeder + 1) / feeders;
   return std::vector<FeederItem>(all.begin() + first, all.begin() + end);
}

// Rounds over the feeder's items until the time is up; each round gives
// every item its next value, a millisecond after the last (values older
// than "DataCollection.OfflineDataRelevanceTime" would not be checked).
// Answers the count of values given, or -1 when one was refused.
int64_t Feed(const std::vector<FeederItem> &share, int64_t startMs, double until)
{
   constexpr size_t VALUES_BETWEEN_ROOM_CHECKS = 1000;
   int64_t values = 0;
   for (int64_t round = 0; !share.empty() && (WallSeconds() < until); round++)
   {
      const wchar_t *value = (round % 2 == 0) ? L"100" : L"0";
      Timestamp timestamp = Timestamp::fromMilliseconds(startMs + round);
      for (size_t i = 0; i < share.size(); i++)
      {
         if (!share[i].node->processNewDCValue(share[i].item, timestamp, value, nullptr, false))
            return -1;
         values++;
         if ((i + 1) % VALUES_BETWEEN_ROOM_CHECKS == 0)
            WaitForRoom();
      }
      WaitForRoom();
   }
   return values;
}

int RunCase(const Options &options, const std::string &type, double peerPerCpuSecond)
{
   // Each feeder holds a connection while it stores a threshold's state.
   CaseDatabase db{type, "threshold_event", 2, options.feeders + 8};
   if (!db.open())
   {
      printf("%-7s skipped: no database\n", type.c_str());
      return 0;
   }
   LoadConfigCache();
   if (!InitEventSubsystem())
   {
      printf("%-7s the event subsystem did not start\n", type.c_str());
      return 1;
   }
   Road road = BuildRoad(options);
   InstallBenchRules(options.rules, 0, SYS_THRESHOLD_REACHED, road.nodes.front()->getId(), nullptr,
                     options.alarms ? AlarmRule(road) : nullptr);
   ConfigWriteInt(L"Events.Processor.PoolSize", options.workers, true);
   ConfigWriteStr(L"Events.Processor.QueueSelector", L"%i", true);
   if (options.alarms)
      StartAlarms();
   SetServerStartupCompleted();
   uint64_t processedBefore = GetTotalEventsProcessed();
   StartThresholdStateWriter();
   THREAD processor = StartEventProcessor();
   std::vector<std::vector<FeederItem>> shares;
   for (int f = 0; f < options.feeders; f++)
      shares.push_back(FeederShare(road, f, options.feeders));

   double wallStart = WallSeconds(), cpuStart = ProcessCpuSeconds();
   int64_t startMs = Timestamp::now().asMilliseconds();
   std::vector<int64_t> fed(options.feeders, 0);
   std::vector<double> feederCpu(options.feeders, 0);
   std::vector<std::thread> feeders;
   for (int f = 0; f < options.feeders; f++)
      feeders.emplace_back(
          [&, f]
          {
             fed[f] = Feed(shares[f], startMs, wallStart + options.seconds);
             feederCpu[f] = ThreadCpuSeconds();
          });
   for (std::thread &feeder : feeders)
      feeder.join();
   // Everything queued before the stop marker is processed and written first.
   StopEventProcessor();
   ThreadJoin(processor);
   StopThresholdStateWriter();
   double wall = WallSeconds() - wallStart, cpu = ProcessCpuSeconds() - cpuStart;
   int64_t alarmsLost = options.alarms ? StopAlarms() : 0;

   if (std::any_of(fed.begin(), fed.end(), [](int64_t n) { return n < 0; }))
   {
      printf("%-7s a value was refused\n", type.c_str());
      return 1;
   }
   int64_t values = 0;
   double feedersCpu = 0;
   for (int f = 0; f < options.feeders; f++)
   {
      values += fed[f];
      feedersCpu += feederCpu[f];
   }
   uint64_t processed = GetTotalEventsProcessed() - processedBefore;
   // The threshold events only: the server posts events of its own.
   int64_t rows = QueryInt(L"SELECT count(*) FROM event_log WHERE event_code IN (17,18)");
   int64_t lost = values - rows + alarmsLost;
   double perCpuSecond = values / cpu;
   printf("%-7s %d x %d items, %d feeders, %d rules%s, %d workers, %.1f s: %lld values, %llu events processed, %lld event_log rows, "
          "lost %lld\n",
          type.c_str(), options.nodes, options.items, options.feeders, options.rules, options.alarms ? " (one raising alarms)" : "",
          options.workers, wall, static_cast<long long>(values), static_cast<unsigned long long>(processed), static_cast<long long>(rows),
          static_cast<long long>(lost));
   if (options.alarms)
      printf("  %u alarms, activations their repeat counts miss: %lld; %.0f events/s (goal >= %.0f: %s)\n", GetAlarmCount(),
             static_cast<long long>(alarmsLost), rows / wall, GOAL_ALARM_ROAD_EVENTS,
             (rows / wall >= GOAL_ALARM_ROAD_EVENTS) ? "met" : "MISSED");
   printf("  %.0f values/s, %.0f events/s; %.2f CPU s (%.2f cores busy), %.0f values per CPU-second\n", values / wall, rows / wall, cpu,
          cpu / wall, perCpuSecond);
   printf("  CPU s: feeders %.2f (value, thresholds and their state, posting), the rest %.2f (processing, JSON, event_log)\n", feedersCpu,
          cpu - feedersCpu);
   if (peerPerCpuSecond > 0)
   {
      double ratio = perCpuSecond / peerPerCpuSecond;
      printf("  per CPU-second beside icinga2's %.0f results: %.1fx (goal >= %.0f: %s)\n", peerPerCpuSecond, ratio, GOAL_RATIO,
             (ratio >= GOAL_RATIO) ? "met" : "MISSED");
   }
   fflush(stdout);
   ShutdownEventSubsystem();
   db.close();
   return (lost == 0) ? 0 : 1;
}

Options ParseOptions(int argc, char **argv)
{
   Options options;
   int opt;
   while ((opt = getopt(argc, argv, "m:n:f:t:b:s:p:r:w:a")) != -1)
   {
      switch (opt)
      {
         case 'm':
            options.nodes = atoi(optarg);
            break;
         case 'n':
            options.items = atoi(optarg);
            break;
         case 'f':
            options.feeders = std::max(atoi(optarg), 1);
            break;
         case 't':
            options.seconds = atoi(optarg);
            break;
         case 'b':
            options.databases = SplitList(optarg);
            break;
         case 's':
            options.peerServices = atoi(optarg);
            break;
         case 'p':
            options.peerSeconds = atoi(optarg);
            break;
         case 'r':
            options.rules = atoi(optarg);
            break;
         case 'w':
            options.workers = std::max(atoi(optarg), 1);
            break;
         case 'a':
            options.alarms = true;
            break;
         default:
            fprintf(stderr,
                    "usage: %s [-m nodes] [-n items] [-f feeders] [-t seconds] [-b sqlite,pgsql] [-s peer services] [-p peer seconds] [-r "
                    "rules] [-w workers] [-a]\n",
                    argv[0]);
            exit(2);
      }
   }
   if (options.alarms)
      options.rules = std::max(options.rules, 1);
   return options;
}
} // namespace

int BenchMain(int argc, char **argv)
{
   Options options = ParseOptions(argc, argv);
   double peerPerCpuSecond = RunPeer(options);
   if (std::find(options.databases.begin(), options.databases.end(), "pgsql") != options.databases.end())
      printf("PostgreSQL server %s:%s\n", Postgres().host.c_str(), Postgres().port.c_str());
   int failures = 0;
   for (const std::string &type : options.databases)
   {
      if (!SucceedsInChild([&] { return RunCase(options, type, peerPerCpuSecond); }))
         failures++;
   }
   return (failures == 0) ? 0 : 1;
}
