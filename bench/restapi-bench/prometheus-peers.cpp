// Prometheus as the benchmark's peer.
#include "prometheus-peers.h"

#include "bench-dataset.h"
#include "bench-peer-runs.h"
#include "http-call.h"

#include <cstdio>
#include <fstream>

namespace
{
constexpr int READY_WAIT_S = 300;

// OpenMetrics takes timestamps in seconds, so historyEnd is written as it is. Every name gets one
// sample at that same moment.
void WriteObjects(std::ofstream &out, int64_t historyEnd)
{
   out << "# TYPE bench_object gauge\n";
   for (int n = 0; n < SEARCH_OBJECTS; n++)
      out << "bench_object{name=\"" << SearchObjectName(n) << "\"} 1 " << historyEnd << "\n";
}

void WriteHistory(std::ofstream &out, int64_t historyEnd)
{
   out << "# TYPE bench_history gauge\n";
   for (int64_t n = 0; n < MONTH_MINUTES; n++)
      out << "bench_history{item=\"history\"} " << HistoryValue(n) << " " << MinuteTime(historyEnd, n) << "\n";
   out << "# TYPE bench_sparse gauge\n";
   // The sparse times fall on whole minutes of the dense series: n = 1, 2 and 3 give minutes 4, 8
   // and 13. As the step is over four minutes, no two points share a time.
   for (int64_t n = 0; n < SPARSE_POINTS; n++)
      out << "bench_sparse{item=\"sparse\"} " << HistoryValue(n) << " " << SparseTime(historyEnd, n) << "\n";
}

void WriteLastValues(std::ofstream &out, int64_t historyEnd)
{
   out << "# TYPE bench_last gauge\n";
   for (int i = 0; i < LAST_VALUE_ITEMS; i++)
      out << "bench_last{item=\"pushed-" << i << "\"} " << i % 97 << " " << historyEnd << "\n";
}

bool WriteSeries(const std::string &path, int64_t historyEnd)
{
   std::ofstream out(path);
   WriteObjects(out, historyEnd);
   WriteHistory(out, historyEnd);
   WriteLastValues(out, historyEnd);
   // OpenMetrics requires this closing line; without it the parser takes the file for cut short.
   out << "# EOF\n";
   return out.good();
}

bool WriteConfig(const std::string &path)
{
   // No scrape jobs: the backfilled blocks are all it holds.
   std::ofstream out(path);
   out << "global:\n  scrape_interval: 1h\n";
   return out.good();
}
} // namespace

// The caller owns the peer and a failure needs no clean-up here: when the struct goes, its members
// are destroyed in reverse order, so Prometheus stops before its folder is removed.
bool StartPrometheusPeer(PrometheusPeer *peer, int64_t historyEnd)
{
   const TemporaryFolder &folder = peer->folder;
   std::string series = folder.path("series.om"), data = folder.path("data"), config = folder.path("prometheus.yml");
   // The order matters: the paths are of use only when the folder was made, so made() is asked
   // before anything is written.
   if (!folder.made() || !WriteSeries(series, historyEnd) || !WriteConfig(config))
   {
      fprintf(stderr, "restapi-bench: the peer's files cannot be written\n");
      return false;
   }
   // The blocks must be complete in the data folder before Prometheus opens it below.
   if (!RunTool({"promtool", "tsdb", "create-blocks-from", "openmetrics", series, data}))
   {
      fprintf(stderr, "restapi-bench: promtool cannot backfill the series (bash scripts/setup-debian.sh --bench)\n");
      return false;
   }
   // Only promtool reads the series file; the blocks now hold its points.
   remove(series.c_str());
   // Retention far beyond the history, or the oldest blocks would go at start-up.
   if (!peer->prometheus.start({"prometheus", "--config.file=" + config, "--storage.tsdb.path=" + data, "--storage.tsdb.retention.time=10y",
                                 "--web.listen-address=127.0.0.1:0"},
                                folder.path("prometheus.log")) ||
       !WaitUntilAnswering("http://127.0.0.1:" + std::to_string(peer->prometheus.port()) + "/-/ready", READY_WAIT_S))
   {
      fprintf(stderr, "restapi-bench: prometheus does not start\n");
      return false;
   }
   return true;
}
