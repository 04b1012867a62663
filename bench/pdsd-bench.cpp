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
#include "bench-storage-feed.h"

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

using namespace storage_feed;

namespace
{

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
   int values = ValueCount("ORVANE_PDSD_BENCH_VALUES");
   std::string state = "/tmp/pdsd-bench." + std::to_string(getpid());
   if (!StartStoragePeers(PDSD_PEER_SCRIPT, state))
      return 1;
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
