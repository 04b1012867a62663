// The OTLP metric export on its hot path: every stored value, 1 M values a
// run (ORVANE_OTLP_EXPORT_BENCH_VALUES sets another count) from 10k items
// on 1k nodes, handed to the export driver from 8 threads and posted to the
// fake collector of the module's tests (started as the storage driver
// tests start their HTTP peer), which decodes every request and counts its
// points. The InfluxDB driver takes the same values in the same
// run, posting to the InfluxDB of the storage driver tests' peers
// (scripts/pdsd-peers-test-server.sh). Each driver reports the nanoseconds
// per value of saveDCItemValue and the points or lines per second until its
// shutdown has delivered the last of them. Medians of 5 runs, the two
// drivers taking turns at going first.
#include "bench-core-main.h"
#include "bench-peer-runs.h"
#include "bench-storage-feed.h"

#include "influxdb-driver.h"
#include "pdsd-test-support.h"
#include "otlp-metric-export.h"

#include <ovsrvflags.h>

#include <cstdio>
#include <unistd.h>

using namespace storage_feed;

namespace
{
void Add(Series *series, const DriverRun &run)
{
   series->driverNs.push_back(run.handOverNs);
   series->driverRate.push_back(run.perSecond);
   series->dropped.push_back(static_cast<double>(run.dropped));
}

void Report(const char *name, const char *unit, const Series &s)
{
   printf("%-28s %8.0f ns/value  %10.0f %s/s  dropped %.0f\n", name, Median(s.driverNs), Median(s.driverRate), unit, Median(s.dropped));
}
} // namespace

int BenchMain(int, char **)
{
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   int values = ValueCount("ORVANE_OTLP_EXPORT_BENCH_VALUES");
   std::string state = "/tmp/otlp-export-bench." + std::to_string(getpid());
   if (!StartStoragePeers(PDSD_PEER_SCRIPT, state))
      return 1;
   // In counting mode: the requests are decoded and their points counted, not kept.
   HttpPeer collector(OTLP_FAKE_COLLECTOR, {OTLP_PYTHON_MESSAGES, "--count"});
   if (collector.port() == 0)
   {
      fprintf(stderr, "the fake collector did not start\n");
      RunTool({"bash", PDSD_PEER_SCRIPT, "stop", state});
      return 1;
   }
   auto env = ReadEnv(state + "/pdsd.env");
   // Unbounded, so that a burst that outruns the collector is measured, not dropped.
   std::string otlp = "[OpenTelemetry/MetricExport]\nEndpoint = http://127.0.0.1:" + std::to_string(collector.port()) +
                      "/v1/metrics\nBatchSize = 1000\nQueueSizeLimit = 0\n";
   std::string influx = "[InfluxDB]\nProtocol = api-v1\nHostname = 127.0.0.1\nPort = " + env["ORVANE_TEST_INFLUXDB_PORT"] +
                        "\nUser = ovtest\nPassword = ovtest-pass\nQueues = 8\n";
   Series otlpSeries, influxSeries;
   int64_t now = static_cast<int64_t>(time(nullptr)) * 1000;
   printf("%d values from %d items on %d nodes (%d attributes each), %d threads, medians of %d runs\n", values, NODES * ITEMS_PER_NODE,
          NODES, ATTRIBUTES, THREADS, RUNS);
   for (int run = 0; run < RUNS; run++)
   {
      Tree tree = MakeTree(run);
      int64_t baseMs = now - (RUNS - run) * 3600000LL;
      auto feedOtlp = [&]()
      {
         OtlpMetricExportDriver driver;
         driver.init(ConfigOf(otlp).get());
         Add(&otlpSeries, Feed(driver, tree, values, baseMs));
      };
      auto feedInflux = [&]()
      {
         InfluxDBStorageDriver driver;
         driver.init(ConfigOf(influx).get());
         Add(&influxSeries, Feed(driver, tree, values, baseMs));
      };
      if (run % 2 == 0)
      {
         feedOtlp();
         feedInflux();
      }
      else
      {
         feedInflux();
         feedOtlp();
      }
      for (auto &node : tree.nodes)
         NetObjDeleteFromIndexes(*node);
   }
   Report("OTLP metric export", "points", otlpSeries);
   Report("InfluxDB (write API v1)", "lines", influxSeries);
   RunTool({"bash", PDSD_PEER_SCRIPT, "stop", state});
   RunTool({"rm", "-rf", state});
   return 0;
}
