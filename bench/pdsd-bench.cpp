// The storage drivers on their hot path: every stored value, from 10k items
// on 1k nodes with 20 custom attributes each, handed to a driver from 8
// threads, 1 M values a run (ORVANE_PDSD_BENCH_VALUES sets another count).
// Each driver reports the nanoseconds per value of the handing over, and
// the rows or lines per second until the last of them is stored, beside
// the server's own loading tool posting the same data in the same run:
// ClickHouse rows against clickhouse-client loading them (goal 0.5), lines
// into InfluxDB and VictoriaMetrics against curl posting the same file
// (goal 0.7), counting only what was delivered: a burst that outruns the
// server fills the bounded buffers, and what they refuse is reported as
// dropped. Medians of 5 alternating runs. The peers are the tests' own
// (scripts/pdsd-peers-test-server.sh); the packaged ClickHouse does not read
// the driver's format, so the driver's rows pass its format proxy
// (scripts/clickhouse-rowbinary-proxy.py), which only checks the header
// block and passes the rows on.
#include "bench-core-main.h"
#include "bench-peer-runs.h"
#include "bench-threads.h"

#include "clickhouse-driver.h"
#include "influxdb-driver.h"

#include <ovconfig.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovinetaddr.h>
#include <ovsrvflags.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int NODES = 1000;
constexpr int ITEMS_PER_NODE = 10;
constexpr int ATTRIBUTES = 20;
constexpr int THREADS = 8;
constexpr int RUNS = 5;

struct Tree
{
   std::vector<std::shared_ptr<Node>> nodes;
   std::vector<DCItem *> items;
};

Tree MakeTree(int64_t run)
{
   Tree tree;
   for (int n = 0; n < NODES; n++)
   {
      std::wstring name = L"bench-" + std::to_wstring(run) + L"-" + std::to_wstring(n);
      auto node = std::make_shared<Node>(
          name.c_str(), InetAddress::parse((L"10.20." + std::to_wstring(n / 250) + L"." + std::to_wstring(n % 250 + 1)).c_str()), 0);
      NetObjInsert(node, true, false);
      for (int a = 0; a < ATTRIBUTES; a++)
      {
         std::wstring attribute = (a < 3) ? L"tag:t" + std::to_wstring(a) : L"attr" + std::to_wstring(a);
         node->setCustomAttribute(attribute.c_str(), SharedString((L"value " + std::to_wstring(a)).c_str()), 0, StateChange::IGNORE);
      }
      for (int i = 0; i < ITEMS_PER_NODE; i++)
      {
         uint32_t id = static_cast<uint32_t>(run * 100000 + n * ITEMS_PER_NODE + i + 1);
         auto *item = new DCItem(id, (L"Metric." + std::to_wstring(i)).c_str(), DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT64, DCI_SCHEDULE_DEFAULT,
                                 nullptr, DCI_RETENTION_DEFAULT, nullptr, node, L"", nullptr);
         node->addDCObject(item, false, false);
         tree.items.push_back(item);
      }
      tree.nodes.push_back(node);
   }
   return tree;
}

std::map<std::string, std::string> ReadEnv(const std::string &file)
{
   std::map<std::string, std::string> values;
   std::ifstream in(file);
   std::string line;
   while (std::getline(in, line))
      if (line.find('=') != std::string::npos)
         values[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
   return values;
}

struct DriverRun
{
   double handOverNs; // per value, summed over the threads' time
   double perSecond;  // values delivered per second of wall time
   uint64_t dropped;  // refused by full buffers while the burst outran the server
};

// Hands every value to the driver from THREADS threads, then waits for the
// driver to deliver what it queued (its shutdown sends the rest).
DriverRun Feed(PerfDataStorageDriver &driver, const Tree &tree, int values, int64_t baseMs)
{
   auto start = std::chrono::steady_clock::now();
   std::vector<double> threadSeconds(THREADS);
   OnThreads(THREADS,
             [&](int t)
             {
                auto begin = std::chrono::steady_clock::now();
                for (int v = t; v < values; v += THREADS)
                {
                   DCItem *item = tree.items[v % tree.items.size()];
                   int64_t ms = baseMs + (v / static_cast<int>(tree.items.size())) * 1000;
                   wchar_t text[32];
                   swprintf(text, 32, L"%d", v);
                   driver.saveDCItemValue(item, Timestamp::fromMilliseconds(ms), Timestamp::fromMilliseconds(0), text);
                }
                threadSeconds[t] = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
             });
   double handOver = 0;
   for (double s : threadSeconds)
      handOver += s;
   driver.shutdown();
   double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   wchar_t drops[PDSDRV_METRIC_VALUE_SIZE] = L"0";
   driver.getInternalMetric(L"messageDrops", drops);
   uint64_t dropped = wcstoull(drops, nullptr, 10);
   return {handOver * 1e9 / values, (values - dropped) / wall, dropped};
}

std::unique_ptr<Config> ConfigOf(const std::string &text)
{
   auto config = std::make_unique<Config>();
   config->loadConfigFromMemory(text.c_str(), text.size(), L"server", nullptr, true, true);
   return config;
}

// The rows the driver stores, as TSV for clickhouse-client and as lines for curl.
void WriteFiles(const Tree &tree, int values, int64_t baseMs, const std::string &tsv, const std::string &lines)
{
   FILE *t = fopen(tsv.c_str(), "w");
   FILE *l = fopen(lines.c_str(), "w");
   for (int v = 0; v < values; v++)
   {
      DCItem *item = tree.items[v % tree.items.size()];
      int64_t ms = baseMs + (v / static_cast<int>(tree.items.size())) * 1000;
      std::string host = "tool-" + std::string(tree.nodes[(v % tree.items.size()) / ITEMS_PER_NODE]->getName(),
                                               tree.nodes[(v % tree.items.size()) / ITEMS_PER_NODE]->getName() +
                                                   wcslen(tree.nodes[(v % tree.items.size()) / ITEMS_PER_NODE]->getName()));
      std::string name = "metric_" + std::to_string(item->getId() % ITEMS_PER_NODE);
      fprintf(t, "%lld\t%s\tMetric.%u\t%d\t%d\t\tsigned-integer64\tagent\tnone\t\t0\t0\n", static_cast<long long>(ms / 1000), host.c_str(),
              item->getId() % ITEMS_PER_NODE, v, v);
      fprintf(l,
              "%s,host=%s,instance=none,datasource=agent,dataclass=item,datatype=signed-integer64,deltatype=none,relatedobjecttype=none,t0="
              "value0,"
              "t1=value1,t2=value2 value=%di %lld\n",
              name.c_str(), host.c_str(), v, static_cast<long long>(ms) * 1000000);
   }
   fclose(t);
   fclose(l);
}

struct Series
{
   std::vector<double> driverNs, driverRate, toolRate, dropped;
};

void Report(const char *name, const char *unit, const Series &s, double goal)
{
   double ratio = Median(s.driverRate) / Median(s.toolRate);
   printf("%-26s %8.0f ns/value  %10.0f %s/s  tool %10.0f %s/s  ratio %.2f (goal %.1f)%s  dropped %.0f\n", name, Median(s.driverNs),
          Median(s.driverRate), unit, Median(s.toolRate), unit, ratio, goal, (ratio >= goal) ? "" : "  missed", Median(s.dropped));
}
} // namespace

int BenchMain(int, char **)
{
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   const char *count = getenv("ORVANE_PDSD_BENCH_VALUES");
   int values = (count != nullptr) ? atoi(count) : 1000000;
   std::string state = "/tmp/pdsd-bench." + std::to_string(getpid());
   if (!RunTool({"bash", PDSD_PEER_SCRIPT, "start", state}))
   {
      fprintf(stderr, "the peers did not start\n");
      return 1;
   }
   auto env = ReadEnv(state + "/pdsd.env");
   std::string ch = "[ClickHouse]\nHostname = 127.0.0.1\nPort = " + env["ORVANE_TEST_CLICKHOUSE_PROXY_PORT"] +
                    "\nUser = ovtest\nPassword = ovtest-pass\nColumn.Tags = none\nQueues = 8\nQueueSizeLimit = 10000000\n"
                    "Column.AdditionalData = weight:float32\nColumn.AdditionalData = rack:uint16\nColumn.AdditionalData = site\n";
   std::string influx = "[InfluxDB]\nProtocol = api-v1\nHostname = 127.0.0.1\nPort = " + env["ORVANE_TEST_INFLUXDB_PORT"] +
                        "\nUser = ovtest\nPassword = ovtest-pass\nQueues = 8\n";
   std::string vm = "[InfluxDB]\nProtocol = api-v1\nHostname = 127.0.0.1\nPort = " + env["ORVANE_TEST_VM_PORT"] + "\nQueues = 8\n";
   std::string tsv = state + "/rows.tsv", lines = state + "/lines.txt";
   Series clickhouse, influxdb, victoria;
   int64_t now = static_cast<int64_t>(time(nullptr)) * 1000;
   printf("%d values from %d items on %d nodes (%d attributes each), %d threads, medians of %d runs\n", values, NODES * ITEMS_PER_NODE,
          NODES, ATTRIBUTES, THREADS, RUNS);
   for (int run = 0; run < RUNS; run++)
   {
      Tree tree = MakeTree(run);
      int64_t baseMs = now - (RUNS - run) * 3600000LL;
      WriteFiles(tree, values, baseMs, tsv, lines);
      // In pieces of the driver's buffer size: the servers refuse larger bodies.
      RunTool({"sh", "-c", "rm -f " + state + "/chunk.*; split -C 4000000 " + lines + " " + state + "/chunk."});
      bool failed = false;

      ClickHouseStorageDriver chDriver;
      chDriver.init(ConfigOf(ch).get());
      DriverRun r = Feed(chDriver, tree, values, baseMs);
      clickhouse.driverNs.push_back(r.handOverNs);
      clickhouse.driverRate.push_back(r.perSecond);
      clickhouse.dropped.push_back(static_cast<double>(r.dropped));
      double seconds = Seconds(
          [&]()
          {
             return RunTool({"sh", "-c",
                             "clickhouse-client --host 127.0.0.1 --port " + env["ORVANE_TEST_CLICKHOUSE_TCP_PORT"] +
                                 " --user ovtest --password ovtest-pass --query 'INSERT INTO orvane.metrics FORMAT TSV' < " + tsv});
          },
          &failed);
      clickhouse.toolRate.push_back(values / seconds);

      for (auto [settings, series, port] :
           {std::tuple<std::string *, Series *, std::string>{&influx, &influxdb, env["ORVANE_TEST_INFLUXDB_PORT"]},
            std::tuple<std::string *, Series *, std::string>{&vm, &victoria, env["ORVANE_TEST_VM_PORT"]}})
      {
         InfluxDBStorageDriver driver;
         driver.init(ConfigOf(*settings).get());
         DriverRun d = Feed(driver, tree, values, baseMs);
         series->driverNs.push_back(d.handOverNs);
         series->driverRate.push_back(d.perSecond);
         series->dropped.push_back(static_cast<double>(d.dropped));
         double toolSeconds = Seconds(
             [&]()
             {
                return RunTool({"sh", "-c",
                                "for f in " + state +
                                    "/chunk.*; do curl -sf -o /dev/null -u ovtest:ovtest-pass --data-binary @$f "
                                    "'http://127.0.0.1:" +
                                    port + "/write?precision=ns&db=orvane' || exit 1; done"});
             },
             &failed);
         series->toolRate.push_back(values / toolSeconds);
      }
      if (failed)
         fprintf(stderr, "a tool run failed in run %d\n", run + 1);
      for (auto &node : tree.nodes)
         NetObjDeleteFromIndexes(*node);
   }
   Report("ClickHouse", "rows", clickhouse, 0.5);
   Report("InfluxDB (write API v1)", "lines", influxdb, 0.7);
   Report("VictoriaMetrics (/write)", "lines", victoria, 0.7);
   RunTool({"bash", PDSD_PEER_SCRIPT, "stop", state});
   RunTool({"rm", "-rf", state});
   return 0;
}
