// The log-analysis skill's hot path on a large table: a syslog of
// 10,000,000 rows, one a second, with its time index, in PostgreSQL.
//   LS-1  search-syslog (1,000 rows, newest first) over the last hour and
//         the last day, beside psql running the same statement, timed by
//         psql itself; goal: the handler within 2x of psql on the median
//         of five alternating runs
//   LS-2  analyze-log-patterns over the last 1,000,000 rows in rows per
//         second and peak memory, beside a raw unbuffered fetch of the
//         same statement
//   log-search-bench [-r runs]
#include "bench-core-main.h"
#include "bench-cpu-time.h"
#include "bench-int-options.h"
#include "bench-psql-timing.h"
#include "bench-server-tables.h"
#include "tunnel-bench/median.h"

#include <logs.h>

#include <ovcore-kernel-configvars.h>
#include <ovtext.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int64_t ROWS = 10000000;
constexpr int64_t FIRST_TIMESTAMP = 1767225600;
constexpr int64_t LAST_TIMESTAMP = FIRST_TIMESTAMP + ROWS;
constexpr int64_t PATTERN_ROWS = 1000000;
constexpr int CALLS = 20;
constexpr double GOAL = 2.0;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
   return std::chrono::duration<double>(Clock::now() - start).count();
}

bool Query(db_handle_t *hdb, const wchar_t *sql)
{
   if (DBQuery(hdb, sql))
      return true;
   fprintf(stderr, "log-search-bench: %ls failed\n", sql);
   return false;
}

// Four kinds of message with numbers, addresses and counters in them, so
// that pattern analysis finds some hundreds of patterns; the indexes are
// built after the load, as a bulk load would.
bool SeedSyslog()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   String insert =
       String::format(L"INSERT INTO syslog (msg_id,msg_timestamp,facility,severity,source_object_id,zone_uin,hostname,msg_tag,msg_text) "
                      L"SELECT g,%lld+g,g%%24,g%%8,g%%1000,0,'host-' || (g%%1000),'tag' || (g%%20),CASE g%%4 "
                      L"WHEN 0 THEN 'link down on port ' || (g%%48) || ' from 10.0.' || (g%%250) || '.' || (g%%200) "
                      L"WHEN 1 THEN 'user ' || (g%%100) || ' logged in, session ' || g "
                      L"WHEN 2 THEN 'disk usage ' || (g%%100) || '%% on /var' "
                      L"ELSE 'job ' || g || ' took ' || (g%%5000) || ' ms' END FROM generate_series(1,%lld) g",
                      static_cast<long long>(FIRST_TIMESTAMP), static_cast<long long>(ROWS));
   bool ok = Query(hdb, L"DROP INDEX idx_syslog_msg_timestamp") && Query(hdb, L"DROP INDEX idx_syslog_source") && Query(hdb, insert) &&
             Query(hdb, L"CREATE INDEX idx_syslog_msg_timestamp ON syslog(msg_timestamp)") &&
             Query(hdb, L"CREATE INDEX idx_syslog_source ON syslog(source_object_id)") && Query(hdb, L"ANALYZE syslog");
   DBConnectionPoolReleaseConnection(hdb);
   return ok;
}

std::string Window(int64_t seconds)
{
   return "\"time_from\": \"" + FormatISO8601Timestamp(LAST_TIMESTAMP - seconds) + "\", \"time_to\": \"" +
          FormatISO8601Timestamp(LAST_TIMESTAMP) + "\"";
}

// Seconds per call of the handler on the arguments; 0 when an answer is no
// JSON object.
double HandlerSeconds(const std::function<std::string(json_t *, uint32_t)> &handler, const std::string &arguments, int calls,
                      double *cpuSeconds)
{
   json_t *json = json_loads(arguments.c_str(), 0, nullptr);
   double cpuStart = ThreadCpuSeconds();
   Clock::time_point start = Clock::now();
   bool answered = true;
   for (int i = 0; (i < calls) && answered; i++)
      answered = handler(json, 0).compare(0, 1, "{") == 0;
   double seconds = SecondsSince(start) / calls;
   *cpuSeconds = (ThreadCpuSeconds() - cpuStart) / calls;
   json_decref(json);
   return answered ? seconds : 0;
}

std::string SearchStatement(int64_t seconds)
{
   return "SELECT msg_id,msg_timestamp,source_object_id,facility,severity,hostname,msg_tag,msg_text FROM syslog WHERE msg_timestamp "
          "BETWEEN " +
          std::to_string(LAST_TIMESTAMP - seconds) + " AND " + std::to_string(LAST_TIMESTAMP) + " ORDER BY msg_timestamp DESC LIMIT 1000";
}

// Seconds per run of the statement through the server's database library,
// its rows read into a buffered result and nothing more.
double SelectSeconds(const std::string &statement, int calls)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   String sql(statement.c_str());
   Clock::time_point start = Clock::now();
   bool selected = true;
   for (int i = 0; (i < calls) && selected; i++)
   {
      db_result_t *result = DBSelect(hdb, sql);
      selected = (result != nullptr) && (DBGetNumRows(result) == 1000);
      if (result != nullptr)
         DBFreeResult(result);
   }
   double seconds = SecondsSince(start) / calls;
   DBConnectionPoolReleaseConnection(hdb);
   return selected ? seconds : 0;
}

void RunSearches(int runs)
{
   for (int64_t seconds : {int64_t{3600}, int64_t{86400}})
   {
      std::vector<double> handler, handlerCpu, psql, select;
      std::string arguments = "{" + Window(seconds) + ", \"limit\": 1000}";
      std::vector<std::string> statements(CALLS, SearchStatement(seconds));
      for (int run = 0; run < runs; run++)
      {
         double cpu = 0;
         handler.push_back(HandlerSeconds(F_SearchSyslog, arguments, CALLS, &cpu));
         handlerCpu.push_back(cpu);
         select.push_back(SelectSeconds(statements.front(), CALLS));
         psql.push_back(RunPsql(Postgres().database, statements, "SET search_path TO " + PostgresSchema() + ";\n").queries / CALLS);
      }
      double ours = Median(handler), theirs = Median(psql);
      double ratio = (theirs > 0) ? ours / theirs : 0;
      printf("LS-1 search-syslog, %s of %lld rows, 1000 rows: %.2f ms per call; psql %.2f ms; ratio %.2f (goal <= %.1f) %s; "
             "the handler's CPU %.2f ms, the database library's select alone %.2f ms\n",
             (seconds == 3600) ? "one hour" : "one day", static_cast<long long>(ROWS), ours * 1000, theirs * 1000, ratio, GOAL,
             ((ratio > 0) && (ratio <= GOAL)) ? "met" : "missed", Median(handlerCpu) * 1000, Median(select) * 1000);
   }
}

// The process's peak resident memory in kB since the last reset.
long PeakKilobytes()
{
   std::ifstream status("/proc/self/status");
   for (std::string line; std::getline(status, line);)
      if (line.compare(0, 6, "VmHWM:") == 0)
         return atol(line.c_str() + 6);
   return 0;
}

long ResidentKilobytes()
{
   std::ifstream status("/proc/self/status");
   for (std::string line; std::getline(status, line);)
      if (line.compare(0, 6, "VmRSS:") == 0)
         return atol(line.c_str() + 6);
   return 0;
}

// The peak goes back to what is resident now.
void ResetPeak()
{
   std::ofstream("/proc/self/clear_refs") << "5";
}

struct Measured
{
   double seconds;
   long peakGrowth; // kB above what was resident before
};

Measured Measure(const std::function<bool()> &work)
{
   ResetPeak();
   long before = ResidentKilobytes();
   Clock::time_point start = Clock::now();
   bool done = work();
   return {done ? SecondsSince(start) : 0, PeakKilobytes() - before};
}

bool RawFetch()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   String sql =
       String::format(L"SELECT msg_timestamp AS ts,source_object_id,msg_text,severity FROM syslog WHERE msg_timestamp BETWEEN %lld "
                      L"AND %lld ORDER BY msg_timestamp",
                      static_cast<long long>(LAST_TIMESTAMP - PATTERN_ROWS), static_cast<long long>(LAST_TIMESTAMP));
   db_unbuffered_result_t *result = DBSelectUnbuffered(hdb, sql);
   int64_t rows = 0;
   uint64_t sum = 0; // the fields read, so that no read is left out
   char text[1024];
   while ((result != nullptr) && DBFetch(result))
   {
      sum += DBGetFieldUInt32(result, 0) + DBGetFieldUInt32(result, 1) + DBGetFieldInt32(result, 3);
      sum += strlen(DBGetFieldUTF8(result, 2, text, sizeof(text)));
      rows++;
   }
   if (result != nullptr)
      DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
   return (rows >= PATTERN_ROWS) && (sum > 0);
}

// Memory the allocator took back stays resident and is reused, so a peak
// is seen only on the first run of each side: the fetch first, then the
// analysis, which keeps more.
void RunPatterns(int runs)
{
   std::string arguments = "{\"log_type\": \"syslog\", " + Window(PATTERN_ROWS) + "}";
   json_t *json = json_loads(arguments.c_str(), 0, nullptr);
   std::vector<double> analysisRates, rawRates;
   long analysisPeak = 0, rawPeak = 0;
   for (int run = 0; run < runs; run++)
   {
      Measured raw = Measure(RawFetch);
      Measured analysis = Measure([json] { return F_AnalyzeLogPatterns(json, 0).compare(0, 1, "{") == 0; });
      analysisRates.push_back((analysis.seconds > 0) ? PATTERN_ROWS / analysis.seconds : 0);
      rawRates.push_back((raw.seconds > 0) ? PATTERN_ROWS / raw.seconds : 0);
      if (run == 0)
      {
         rawPeak = raw.peakGrowth;
         analysisPeak = analysis.peakGrowth;
      }
   }
   json_decref(json);
   double ours = Median(analysisRates), raw = Median(rawRates);
   printf("LS-2 analyze-log-patterns, %lld rows: %.0f rows/s, peak +%.1f MB; raw unbuffered fetch %.0f rows/s, peak +%.1f MB; "
          "rate ratio %.2f\n",
          static_cast<long long>(PATTERN_ROWS), ours, analysisPeak / 1024.0, raw, rawPeak / 1024.0, (raw > 0) ? ours / raw : 0);
}
} // namespace

int BenchMain(int argc, char **argv)
{
   int runs = 5;
   if (!ParseIntOptions(argc, argv, {{'r', &runs}}))
      return 1;
   if (!Postgres().available())
   {
      printf("log-search-bench: no PostgreSQL server, nothing measured\n");
      return 0;
   }
   BenchDatabase db = PostgresDatabase();
   if (!CreatePostgresTables() || !DBConnectionPoolStartup(db.driver, db.server, db.database, db.login, nullptr, db.schema, 1, 4, 60, 3600))
   {
      fprintf(stderr, "log-search-bench: the database cannot be made\n");
      return 1;
   }
   g_dbSyntax = db.syntax;
   LoadConfigCache();
   Clock::time_point start = Clock::now();
   if (!SeedSyslog())
      return 1;
   printf("log-search-bench: %lld syslog rows loaded in %.0f s\n", static_cast<long long>(ROWS), SecondsSince(start));
   RunPatterns(runs);
   RunSearches(runs);
   DBConnectionPoolShutdown();
   return 0;
}
