// Rows per second and peak memory of a data export on PostgreSQL: 100
// items of one node with a year of five-minute raw values (about 10.5 M
// rows) written into the ZIP archive with its catalogs and digests, beside
// the pipeline an operator would run by hand over the same rows in the same
// command: psql's \copy of them into a CSV file, zip of that file and
// sha256sum of it. The hourly tier of the same items (a year of hourly
// buckets) is measured beside the same pipeline over its table. Runs
// alternate export and pipeline, five of each; medians are compared. Goal:
// at least 0.5 of the pipeline's rate, with the export's peak memory held
// to about one 31-day window of one item.
//
// ORVANE_BENCH_EXPORT_ITEMS sets the items (100 by default) for a quick
// run. PostgreSQL: ORVANE_BENCH_PG_ENV names an env file of
// scripts/pg-test-server.sh; without it the bench starts its own server
// with that script and stops it at the end.
#include "bench-core-database.h"
#include "bench-core-main.h"
#include "bench-peer-runs.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-tables.h>
#include <ovcore-dc-services-export.h>
#include <ovcore-dc-services.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovcore-objects.h>
#include <ovcore-sessions-data-export.h>

#include <ovbgtask.h>
#include <ovdirs.h>
#include <ovlog.h>
#include <ovunicode-string.h>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr int RUNS = 5;
constexpr double RATIO_GOAL = 0.5;
constexpr int64_t YEAR_START = 1735689600000; // 2025-01-01 00:00 UTC, ms
constexpr int64_t YEAR_MS = 365LL * 86400000;
constexpr int64_t STEP_MS = 300000;
constexpr int64_t HOUR_MS = 3600000;

int Items()
{
   const char *given = getenv("ORVANE_BENCH_EXPORT_ITEMS");
   int items = (given != nullptr) ? atoi(given) : 100;
   return (items > 0) ? items : 100;
}

// A node whose hourly aggregate table exists, as the per-object layout
// notes it once the table is made.
class ExportedNode : public Node
{
 public:
   ExportedNode() : Node(L"exported", InetAddress::parse(L"10.200.0.1"), 0) { m_runtimeFlags |= ODF_HAS_IDATA_1H_TABLE; }
};

// The node, its items, a year of raw rows in the single table and of
// hourly buckets in the node's aggregate table.
bool Prepare(std::shared_ptr<Node> *node, std::vector<uint32_t> *items)
{
   if (!StartCoreDatabase(PostgresDatabase()) || !InitIdTable())
      return false;
   InitObjects();
   *node = std::make_shared<ExportedNode>();
   NetObjInsert(*node, true, false);
   for (int i = 0; i < Items(); i++)
   {
      auto item = new DCItem(CreateUniqueId(IDG_ITEM), (L"Bench.Metric." + std::to_wstring(i)).c_str(), DCI_ORIGIN_PUSH, DCI_DATA_TYPE_FLOAT,
                             DCI_SCHEDULE_CUSTOM, L"300", DCI_RETENTION_DEFAULT, nullptr, *node);
      item->setDescription((L"Bench metric " + std::to_wstring(i)).c_str());
      if (!(*node)->addDCObject(item, false, false))
         return false;
      items->push_back(item->getId());
   }
   PGconn *conn = ConnectRawPostgres();
   std::string id = std::to_string((*node)->getId());
   std::string first = std::to_string(items->front()), last = std::to_string(items->back());
   std::string samples = std::to_string(YEAR_MS / STEP_MS), hours = std::to_string(YEAR_MS / HOUR_MS);
   bool ok = RunRawPostgres(conn, "SET search_path TO " + PostgresSchema()) &&
             RunRawPostgres(conn, "INSERT INTO idata (item_id,idata_timestamp,idata_value,raw_value) SELECT i, " +
                            std::to_string(YEAR_START) + " + n * " + std::to_string(STEP_MS) +
                            ", ((n * 37 + i) % 1000 / 10.0)::text, '' FROM generate_series(" + first + ", " + last +
                            ") AS i, generate_series(0::bigint, " + samples + " - 1) AS n") &&
             RunRawPostgres(conn, WideToUTF8(AggregateTableStatement(DB_SYNTAX_PGSQL, true, (*node)->getId()).cstr())) &&
             RunRawPostgres(conn, "INSERT INTO idata_1h_" + id + " (item_id,bucket_start,min_value,max_value,avg_value,sample_count) SELECT i, " +
                            std::to_string(YEAR_START) + " + n * " + std::to_string(HOUR_MS) +
                            ", 0, (n % 100), (n % 100) / 2.0, 12 FROM generate_series(" + first + ", " + last +
                            ") AS i, generate_series(0::bigint, " + hours + " - 1) AS n") &&
             RunRawPostgres(conn, "ANALYZE idata") && RunRawPostgres(conn, "ANALYZE idata_1h_" + id);
   PQfinish(conn);
   return ok;
}

// Resets the peak resident size of this process to what it holds now.
void ResetPeakMemory()
{
   std::ofstream("/proc/self/clear_refs") << "5";
}

// VmHWM or VmRSS of this process, in kB.
long MemoryKB(const char *key)
{
   std::ifstream status("/proc/self/status");
   std::string line;
   while (std::getline(status, line))
      if (line.rfind(key, 0) == 0)
         return atol(line.c_str() + strlen(key));
   return 0;
}

struct ExportRun
{
   double seconds;
   int64_t rows;
   long peakGrowthKB;
};

bool Export(const std::vector<uint32_t> &items, uint32_t nodeId, int tier, uint64_t taskId, ExportRun *run)
{
   DataExportRequest request;
   for (uint32_t item : items)
      request.dciList.push_back((static_cast<uint64_t>(item) << 32) | nodeId);
   request.timeFrom = YEAR_START;
   request.timeTo = YEAR_START + YEAR_MS - 1;
   request.tier = tier;
   DataExportInfo record;
   BackgroundTask task(taskId, [](BackgroundTask *) { return true; }, L"bench export", 0);
   // The single table serves raw reads; the hourly tier is read where the
   // per-object layout keeps it.
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA, tier == 1);
   ResetPeakMemory();
   long before = MemoryKB("VmRSS:");
   bool failed = false;
   run->seconds = Seconds([&] { return RunDataExport(request, &record, &task); }, &failed);
   run->peakGrowthKB = MemoryKB("VmHWM:") - before;
   run->rows = record.sampleCount;
   unlink(WideToUTF8(record.fileName.cstr()).c_str());
   if (failed || record.metricCount != static_cast<int32_t>(items.size()))
   {
      fprintf(stderr, "export of tier %d failed (%d metrics): %ls\n", tier, record.metricCount, task.getFailureReason().cstr());
      return false;
   }
   return true;
}

// The rows of the pipeline carry the texts of the export's "data.csv": the
// metric's GUID, the time in ISO 8601 with milliseconds and the empty
// columns, so that both compress and digest the same bytes.
std::string MetricIdValues(const Node &node, const std::vector<uint32_t> &items)
{
   std::string values = "VALUES ";
   for (uint32_t item : items)
      values += std::string((item == items.front()) ? "" : ", ") + "(" + std::to_string(item) + ", '" +
                WideToUTF8(node.getDCObjectById(item, 0)->getGuid().toString().cstr()) + "')";
   return values;
}

std::string IsoTimestamp(const char *column)
{
   return std::string("to_char(to_timestamp(") + column + " / 1000.0) AT TIME ZONE 'UTC', 'YYYY-MM-DD\\\"T\\\"HH24:MI:SS.MS\\\"Z\\\"')";
}

std::string EmptyColumns(int count)
{
   std::string columns;
   for (int i = 0; i < count; i++)
      columns += ", NULL";
   return columns;
}

// psql's \copy of the same rows in the export's order, zip and sha256sum.
bool Pipeline(const std::string &folder, const std::string &select)
{
   const PostgresServer &s = Postgres();
   std::string csv = folder + "/pipeline.csv", zip = folder + "/pipeline.zip";
   std::string command = "PGOPTIONS='-c search_path=" + PostgresSchema() + "' psql -q -h '" + s.host + "' -p " + s.port + " -U " + s.user +
                         " -d " + s.database + " -c \"\\copy (" + select + ") to '" + csv + "' csv\" && zip -q -j '" + zip + "' '" + csv +
                         "' && sha256sum '" + zip + "' && rm -f '" + csv + "' '" + zip + "'";
   return RunTool({"sh", "-c", command});
}

struct TierFigures
{
   std::vector<double> exportSeconds, pipelineSeconds;
   int64_t rows = 0;
   long peakKB = 0;
};

bool Measure(const char *name, int tier, const std::string &select, const std::shared_ptr<Node> &node, const std::vector<uint32_t> &items,
             const std::string &folder, uint64_t *taskId, TierFigures *figures)
{
   for (int run = 0; run < RUNS; run++)
   {
      ExportRun exported;
      if (!Export(items, node->getId(), tier, ++*taskId, &exported))
         return false;
      bool failed = false;
      double pipeline = Seconds([&] { return Pipeline(folder, select); }, &failed);
      if (failed)
      {
         fprintf(stderr, "the %s pipeline failed\n", name);
         return false;
      }
      figures->exportSeconds.push_back(exported.seconds);
      figures->pipelineSeconds.push_back(pipeline);
      figures->rows = exported.rows;
      figures->peakKB = std::max(figures->peakKB, exported.peakGrowthKB);
   }
   return true;
}

bool Report(const char *name, const TierFigures &f)
{
   double exportRate = f.rows / Median(f.exportSeconds);
   double pipelineRate = f.rows / Median(f.pipelineSeconds);
   double ratio = exportRate / pipelineRate;
   bool met = ratio >= RATIO_GOAL;
   printf("DE-1 %-6s %lld rows: export %.0f rows/s (peak memory +%.1f MB), psql \\copy + zip + sha256sum %.0f rows/s, ratio %.2f "
          "(goal at least %.1f: %s)\n",
          name, static_cast<long long>(f.rows), exportRate, f.peakKB / 1024.0, pipelineRate, ratio, RATIO_GOAL, met ? "met" : "MISSED");
   return met;
}
} // namespace

int BenchMain(int, char **)
{
   ovlog_set_debug_level(0);
   if (!Postgres().available())
   {
      fprintf(stderr, "no PostgreSQL server reachable (set ORVANE_BENCH_PG_ENV or install postgresql)\n");
      return 1;
   }
   char folderTemplate[] = "/tmp/ovdata-export-bench.XXXXXX";
   if (mkdtemp(folderTemplate) == nullptr)
      return 1;
   std::string folder = folderTemplate;
   SetOrvaneDataDirectory(String(folder.c_str()).cstr());
   InitDataExport();
   std::shared_ptr<Node> node;
   std::vector<uint32_t> items;
   if (!Prepare(&node, &items))
   {
      fprintf(stderr, "cannot prepare the node, its items and their history\n");
      return 1;
   }
   ConfigWriteStr(L"DataCollection.Aggregation.Enabled", L"1", true);
   std::string id = std::to_string(node->getId());
   std::string range = std::to_string(YEAR_START) + " AND " + std::to_string(YEAR_START + YEAR_MS - 1);
   std::string metrics = MetricIdValues(*node, items);
   std::string rawSelect = "SELECT m.metric_id, " + IsoTimestamp("idata_timestamp") + ", idata_value" + EmptyColumns(8) + " FROM idata JOIN (" +
                           metrics + ") AS m(item_id, metric_id) USING (item_id) WHERE idata_timestamp BETWEEN " +
                           range + " ORDER BY item_id, idata_timestamp";
   std::string hourlySelect = "SELECT m.metric_id, " + IsoTimestamp("bucket_start") + ", avg_value, min_value, max_value, sample_count" +
                              EmptyColumns(5) + " FROM idata_1h_" + id + " JOIN (" + metrics +
                              ") AS m(item_id, metric_id) USING (item_id) WHERE bucket_start BETWEEN " + range +
                              " ORDER BY item_id, bucket_start";
   printf("DE-1: data export of %zu items over a year on PostgreSQL, median of %d alternating runs\n", items.size(), RUNS);
   uint64_t taskId = 0;
   TierFigures raw, hourly;
   bool measured = Measure("raw", 1, rawSelect, node, items, folder, &taskId, &raw) &&
                   Measure("hourly", 2, hourlySelect, node, items, folder, &taskId, &hourly);
   bool met = measured && Report("raw", raw);
   met = measured && Report("hourly", hourly) && met;
   system(("rm -rf '" + folder + "'").c_str());
   return met ? 0 : 1;
}
