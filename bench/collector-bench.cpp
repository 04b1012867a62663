// The main road of a polled value, end to end, on a started collector: M
// test nodes with N internal items each, polled every second by the item
// poller on the "DATACOLL" pool, every answer given after a set delay by
// the node itself, each value checked against the thresholds "last > x"
// and "average(5) > x" (never reached, so both are checked) and stored by
// the background writers in the single table. Beside it, in the same run
// and on the same database, the same number of values queued straight to
// the writers (the value and the raw value, as processing queues them).
// Goal: the road at least 0.5 of the writers' rate, and on PostgreSQL at
// least 100k values/s end to end. N items polled every second give at most
// N values per second plus the pass's time (the poller sleeps a second
// before each pass), so the goal is judged where that is well above what
// the road can take: by default 1,000,000 items (300,000 left the road
// waiting on the schedule) for 20 s, long enough for the steady state to
// outweigh the first pass and the last backlog.
//
// Each case (database and delay) runs in a process of its own, as the
// collector lives as long as its process:
//   collector-bench [-m nodes] [-n items] [-t seconds] [-d 0,1,10] [-b sqlite,pgsql] [-p pool size]
//                   [-s setting=value]...
// -p sets "ThreadPool.DataCollector.MaxSize" (the server's default 250), -s
// any other server setting, e.g. -s DBWriter.BackgroundWorkers=2.
// PostgreSQL: ORVANE_BENCH_PG_ENV as in bench-databases.h.
#include "bench-core-main.h"
#include "bench-cpu-time.h"
#include "bench-process-cases.h"
#include "kernel/config-internal.h"
#include "server/server-internal.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-queuing.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-datacoll-writer.h>
#include <ovcore-datacoll.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>

#include <ovinetaddr.h>
#include <ovsrvflags.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int MAX_PASSES = 256;
constexpr int SAMPLED_ITEMS = 16;
constexpr int SAMPLE_PERIOD_MS = 20;
constexpr int ROW_COUNT_PERIOD_MS = 50;
constexpr const wchar_t *NEVER_REACHED = L"1000000000";

struct Options
{
   int nodes = 1000;
   int items = 1000;
   int seconds = 20;
   std::vector<int> delays{0, 1, 10};
   std::vector<std::string> databases{"sqlite", "pgsql"};
   int poolSize = 250;
   std::vector<std::pair<std::wstring, std::wstring>> settings;
};

int64_t NowMs()
{
   return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The first and last answer of each pass (an item's k-th answer belongs to pass k).
struct PassSpans
{
   std::atomic<int64_t> first[MAX_PASSES];
   std::atomic<int64_t> last[MAX_PASSES];
   std::atomic<uint64_t> count[MAX_PASSES];

   PassSpans()
   {
      for (int i = 0; i < MAX_PASSES; i++)
      {
         first[i] = INT64_MAX;
         last[i] = 0;
         count[i] = 0;
      }
   }
   void note(uint32_t pass, int64_t now)
   {
      if (pass >= MAX_PASSES)
         return;
      int64_t seen = first[pass].load();
      while (now < seen && !first[pass].compare_exchange_weak(seen, now))
         ;
      seen = last[pass].load();
      while (now > seen && !last[pass].compare_exchange_weak(seen, now))
         ;
      count[pass]++;
   }
};

std::atomic<uint64_t> s_produced{0};
std::atomic<int64_t> s_firstAnswerMs{0};
std::atomic<bool> s_collecting{true};
PassSpans s_passes;

// Items are named "Bench.<index>"; each answer is its own number after the delay.
class BenchNode : public Node
{
 public:
   BenchNode(int index, int items, int delayMs)
       : Node(String::format(L"bench-%d", index), InetAddress::parse(String::format(L"10.%d.%d.1", 100 + index / 250, index % 250)), 0),
         m_answers(items), m_delayMs(delayMs)
   {
   }

   bool isDataCollectionDisabled() const override { return !s_collecting; }

   DataCollectionError getInternalMetric(const wchar_t *name, wchar_t *buffer, size_t size) override
   {
      if (wcsncmp(name, L"Bench.", 6) != 0)
         return Node::getInternalMetric(name, buffer, size);
      if (m_delayMs > 0)
         std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
      uint32_t pass = m_answers[wcstoul(name + 6, nullptr, 10)]++;
      int64_t now = NowMs();
      int64_t unset = 0;
      s_firstAnswerMs.compare_exchange_strong(unset, now);
      s_passes.note(pass, now);
      s_produced++;
      swprintf(buffer, size, L"%u", 1000 + pass * 7 % 500);
      return DCE_SUCCESS;
   }

 private:
   std::vector<std::atomic<uint32_t>> m_answers;
   int m_delayMs;
};

struct Road
{
   std::vector<std::shared_ptr<BenchNode>> nodes;
   std::vector<std::shared_ptr<DCItem>> items;
};

void AddThreshold(DCItem *item, int function, uint32_t samples)
{
   auto threshold = new Threshold(item);
   threshold->setFunction(function, OP_GT, NEVER_REACHED);
   threshold->setSampleCounts(samples, 1);
   item->addThreshold(threshold);
}

Road BuildRoad(const Options &options, int delayMs)
{
   Road road;
   uint32_t nextId = 1;
   for (int n = 0; n < options.nodes; n++)
   {
      auto node = std::make_shared<BenchNode>(n, options.items, delayMs);
      NetObjInsert(node, true, false);
      for (int i = 0; i < options.items; i++)
      {
         uint32_t id = nextId++;
         auto item = new DCItem(id, String::format(L"Bench.%d", i), DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_CUSTOM, L"1",
                                DCI_RETENTION_DEFAULT, nullptr, node);
         AddThreshold(item, F_LAST, 1);
         AddThreshold(item, F_AVERAGE, 5);
         node->addDCObject(item, false, false);
         road.items.push_back(std::static_pointer_cast<DCItem>(node->getDCObjectById(id, 0)));
      }
      road.nodes.push_back(node);
   }
   return road;
}

// PostgreSQL empties the table for the writers' run as it was for the
// road's: the dead rows a DELETE leaves would slow their inserts.
void ClearValues()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   DBQuery(hdb, (g_dbSyntax == DB_SYNTAX_PGSQL) ? L"TRUNCATE idata" : L"DELETE FROM idata");
   DBConnectionPoolReleaseConnection(hdb);
}

// Timestamp-to-commit latency: the newest committed row of a few items is
// read every SAMPLE_PERIOD_MS, and each new timestamp counts from the value's
// timestamp to the read that first sees it.
class LatencySampler
{
 public:
   explicit LatencySampler(const Road &road)
   {
      size_t step = std::max<size_t>(road.items.size() / SAMPLED_ITEMS, 1);
      for (size_t i = 0; i < road.items.size(); i += step)
      {
         const DCItem &item = *road.items[i];
         m_queries.push_back(String::format(L"SELECT max(idata_timestamp) FROM idata WHERE item_id=%u", item.getId()));
      }
      m_newest.assign(m_queries.size(), 0);
      m_thread = std::thread([this] { run(); });
   }

   std::vector<int64_t> stop()
   {
      m_stop = true;
      m_thread.join();
      std::sort(m_latencies.begin(), m_latencies.end());
      return m_latencies;
   }

 private:
   void run()
   {
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      while (!m_stop)
      {
         for (size_t i = 0; i < m_queries.size(); i++)
         {
            db_result_t *result = DBSelect(hdb, m_queries[i]);
            int64_t newest = ((result != nullptr) && (DBGetNumRows(result) > 0)) ? DBGetFieldInt64(result, 0, 0) : 0;
            if (result != nullptr)
               DBFreeResult(result);
            if (newest > m_newest[i])
            {
               m_latencies.push_back(NowMs() - newest);
               m_newest[i] = newest;
            }
         }
         std::this_thread::sleep_for(std::chrono::milliseconds(SAMPLE_PERIOD_MS));
      }
      DBConnectionPoolReleaseConnection(hdb);
   }

   std::vector<String> m_queries;
   std::vector<int64_t> m_newest;
   std::vector<int64_t> m_latencies;
   std::atomic<bool> m_stop{false};
   std::thread m_thread;
};

long MemoryKB(const char *field)
{
   FILE *f = fopen("/proc/self/status", "r");
   char line[256];
   long kb = -1;
   size_t length = strlen(field);
   while (f != nullptr && fgets(line, sizeof(line), f) != nullptr)
   {
      if (strncmp(line, field, length) == 0)
         kb = atol(line + length + 1);
   }
   if (f != nullptr)
      fclose(f);
   return kb;
}

// Processor seconds of the process's threads named name, so that the road's
// cost a value can be compared across runs on a loaded machine.
double ThreadsCpuSeconds(const char *name)
{
   double seconds = 0;
   DIR *tasks = opendir("/proc/self/task");
   while (dirent *task = (tasks != nullptr) ? readdir(tasks) : nullptr)
   {
      if (task->d_name[0] == '.')
         continue;
      std::string path = std::string("/proc/self/task/") + task->d_name;
      char comm[64] = "";
      unsigned long long ns = 0;
      FILE *f = fopen((path + "/comm").c_str(), "r");
      if (f != nullptr && fgets(comm, sizeof(comm), f) != nullptr)
         comm[strcspn(comm, "\n")] = 0;
      if (f != nullptr)
         fclose(f);
      f = (strcmp(comm, name) == 0) ? fopen((path + "/schedstat").c_str(), "r") : nullptr;
      if (f != nullptr && fscanf(f, "%llu", &ns) == 1)
         seconds += ns / 1e9;
      if (f != nullptr)
         fclose(f);
   }
   if (tasks != nullptr)
      closedir(tasks);
   return seconds;
}

void WaitUntilIdle(const Road &road)
{
   for (;;)
   {
      bool busy = std::any_of(road.items.begin(), road.items.end(), [](const auto &item) { return item->isBusy(); });
      if (!busy)
         return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
   }
}

// The median drain time of the full passes: first to last answer.
int64_t MedianDrainMs(uint64_t itemCount)
{
   std::vector<int64_t> drains;
   for (int i = 0; i < MAX_PASSES; i++)
   {
      if (s_passes.count[i] == itemCount)
         drains.push_back(s_passes.last[i] - s_passes.first[i]);
   }
   if (drains.empty())
      return -1;
   std::sort(drains.begin(), drains.end());
   return drains[drains.size() / 2];
}

// When the table holds that many rows, or the writers stopped making
// progress for ten seconds. The raw values' flush at the writers' stop is
// left out of both sides' time: a running server writes them once per
// flush interval, not once per value.
int64_t WaitForRows(uint64_t expected)
{
   int64_t rows = 0, progressAt = NowMs();
   while (static_cast<uint64_t>(rows) < expected && NowMs() - progressAt < 10000)
   {
      std::this_thread::sleep_for(std::chrono::milliseconds(ROW_COUNT_PERIOD_MS));
      int64_t now = QueryInt(L"SELECT count(*) FROM idata");
      if (now > rows)
         progressAt = NowMs();
      rows = now;
   }
   return NowMs();
}

// The same number of values as the road produced, over the same items, in
// the records processing queues for each value.
double WritersSeconds(const Road &road, uint64_t values, double *cpuPerValue)
{
   StartDBWriter();
   int64_t start = NowMs();
   double cpuBefore = ProcessCpuSeconds();
   size_t itemCount = road.items.size();
   for (uint64_t v = 0; v < values; v++)
   {
      const DCItem &item = *road.items[v % itemCount];
      wchar_t text[16];
      swprintf(text, 16, L"%u", static_cast<unsigned>(1000 + (v / itemCount) * 7 % 500));
      int64_t ms = start + static_cast<int64_t>(v / itemCount) * 1000;
      QueueRawDciDataUpdate(ms, item.getId(), text, text, 0, false);
      QueueIDataInsert(ms, item.getOwnerId(), item.getId(), text, text, 0, nullptr);
   }
   int64_t committedAt = WaitForRows(values);
   *cpuPerValue = (ProcessCpuSeconds() - cpuBefore) / values;
   StopDBWriter();
   return (committedAt - start) / 1000.0;
}

int RunCase(const Options &options, const std::string &type, int delayMs)
{
   CaseDatabase db{type, "collector", 4, 16};
   if (!db.open())
   {
      printf("%-7s %3d ms  skipped: no database\n", type.c_str(), delayMs);
      return 0;
   }
   LoadConfigCache();
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   ConfigCache().store(L"ThreadPool.DataCollector.MaxSize", std::to_wstring(options.poolSize).c_str());
   for (const auto &[name, value] : options.settings)
      ConfigCache().store(name.c_str(), value.c_str());
   Road road = BuildRoad(options, delayMs);
   long baseRSS = MemoryKB("VmRSS:");

   StartDBWriter();
   double writerCpuBefore = ThreadsCpuSeconds("DBWriter/IData"), cpuBefore = ProcessCpuSeconds();
   SetServerStartupCompleted();
   InitDataCollector();
   while (s_firstAnswerMs == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
   int64_t start = s_firstAnswerMs;
   LatencySampler sampler(road);
   std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
   s_collecting = false;
   WaitUntilIdle(road);
   int64_t processedAt = NowMs();
   long peakRSS = MemoryKB("VmHWM:");
   uint64_t produced = s_produced;
   int64_t committedAt = WaitForRows(produced);
   double roadCpu = ProcessCpuSeconds() - cpuBefore, pollerCpu = ThreadsCpuSeconds("ItemPoller"),
          workersCpu = ThreadsCpuSeconds("DATACOLL"), writerCpu = ThreadsCpuSeconds("DBWriter/IData") - writerCpuBefore;
   std::vector<int64_t> latencies = sampler.stop();
   StopDBWriter();
   int64_t rows = QueryInt(L"SELECT count(*) FROM idata");
   uint64_t refused = GetDBWriterRefusedRowCount();

   ClearValues();
   double writersCpuPerValue = 0;
   double writerSeconds = WritersSeconds(road, produced, &writersCpuPerValue);
   int64_t writerRows = QueryInt(L"SELECT count(*) FROM idata");

   double processSeconds = (processedAt - start) / 1000.0;
   double roadSeconds = (committedAt - start) / 1000.0;
   double roadRate = rows / roadSeconds;
   double writerRate = produced / writerSeconds;
   int64_t drain = MedianDrainMs(road.items.size());
   auto percentile = [&](double p) { return latencies.empty() ? -1 : latencies[static_cast<size_t>(p * (latencies.size() - 1))]; };
   printf("%-7s %3d ms  %d x %d items, %d s\n", type.c_str(), delayMs, options.nodes, options.items, options.seconds);
   printf("  poller pass %u ms (average); full pass drained in %lld ms (median)\n", GetAverageDCIQueuingTime(),
          static_cast<long long>(drain));
   printf("  processed %.0f values/s, %.0f threshold checks/s; %.0f values/s while a pass drains\n", produced / processSeconds,
          2 * produced / processSeconds, (drain > 0) ? road.items.size() * 1000.0 / drain : 0.0);
   printf("  end to end %.0f values/s: %lld rows of %llu values (refused %llu, dropped %lld)\n", roadRate, static_cast<long long>(rows),
          static_cast<unsigned long long>(produced), static_cast<unsigned long long>(refused),
          static_cast<long long>(produced) - static_cast<long long>(rows));
   printf("  timestamp to commit: median %lld ms, p90 %lld ms, max %lld ms (%zu samples, read every %d ms)\n",
          static_cast<long long>(percentile(0.5)), static_cast<long long>(percentile(0.9)), static_cast<long long>(percentile(1.0)),
          latencies.size(), SAMPLE_PERIOD_MS);
   printf("  memory: %ld MB with the items, peak %ld MB\n", baseRSS / 1024, peakRSS / 1024);
   double perValue = 1e6 / std::max<uint64_t>(produced, 1);
   printf("  processor time a value: %.2f us (poller %.2f, workers %.2f, writer %.2f); straight to the writers %.2f us\n",
          roadCpu * perValue, pollerCpu * perValue, workersCpu * perValue, writerCpu * perValue, writersCpuPerValue * 1e6);
   printf("  straight to the writers %.0f values/s (%lld rows); road / writers %.2f (goal >= 0.5: %s)\n", writerRate,
          static_cast<long long>(writerRows), roadRate / writerRate, (roadRate / writerRate >= 0.5) ? "met" : "MISSED");
   fflush(stdout);
   db.close();
   return (static_cast<int64_t>(produced) == rows && refused == 0) ? 0 : 1;
}

Options ParseOptions(int argc, char **argv)
{
   Options options;
   int opt;
   while ((opt = getopt(argc, argv, "m:n:t:d:b:p:s:")) != -1)
   {
      switch (opt)
      {
         case 'm':
            options.nodes = atoi(optarg);
            break;
         case 'n':
            options.items = atoi(optarg);
            break;
         case 't':
            options.seconds = atoi(optarg);
            break;
         case 'd':
            options.delays.clear();
            for (const std::string &d : SplitList(optarg))
               options.delays.push_back(std::stoi(d));
            break;
         case 'b':
            options.databases = SplitList(optarg);
            break;
         case 'p':
            options.poolSize = atoi(optarg);
            break;
         case 's':
         {
            std::string setting(optarg);
            size_t eq = setting.find('=');
            std::string name = setting.substr(0, eq), value = (eq == std::string::npos) ? "" : setting.substr(eq + 1);
            options.settings.emplace_back(std::wstring(name.begin(), name.end()), std::wstring(value.begin(), value.end()));
            break;
         }
         default:
            fprintf(stderr, "usage: %s [-m nodes] [-n items] [-t seconds] [-d 0,1,10] [-b sqlite,pgsql] [-p pool size] [-s setting=value]...\n", argv[0]);
            exit(2);
      }
   }
   return options;
}
} // namespace

int BenchMain(int argc, char **argv)
{
   Options options = ParseOptions(argc, argv);
   if (std::find(options.databases.begin(), options.databases.end(), "pgsql") != options.databases.end())
      Postgres();
   int failures = 0;
   for (const std::string &type : options.databases)
   {
      for (int delay : options.delays)
      {
         if (!SucceedsInChild([&] { return RunCase(options, type, delay); }))
            failures++;
      }
   }
   return (failures == 0) ? 0 : 1;
}
