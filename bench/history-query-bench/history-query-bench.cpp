// A history read of one item over 30 days, as a client's history request
// makes it: the statement prepared by the server's builder for the tier
// (raw values, hourly or daily buckets), bound, run with DBSelectPrepared
// and its rows read into timestamps and values, beside the identical SELECT
// prepared once through raw sqlite3 and raw libpq, its rows read the same
// way. The item's 43,200 one-minute values lie among those of four more
// items in the target's per-object table; the server's own rollups build
// the hourly and daily tiers. The goal is at most 1.5 times the raw time.
// The server keeps its statement on the connection and binds the row limit
// on every read; the "EachRead" raw loops prepare the text for every read,
// which shows what of the time on small results is the preparing.
//
// After these cases the full path of full-path.cpp runs and prints its ratios.
//
// PostgreSQL: ORVANE_BENCH_PG_ENV names an env file of scripts/pg-test-server.sh;
// without it the bench starts its own server with that script and stops it
// at the end.
#include "bench-core-main.h"
#include "bench-interleave.h"
#include "full-path.h"
#include "libpq-statement-text.h"
#include "bench-server-tables.h"

#include "datacoll/history-query-sql.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-datacoll-aggregation.h>
#include <ovcore-datacoll-history.h>
#include <ovcore-datacoll-tables.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovdb.h>
#include <ovsrvflags.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <vector>

static constexpr int ITEMS = 5;
static constexpr uint32_t READ_ITEM = 1;
static constexpr int64_t MINUTE = 60000;
// 2026-01-01 00:00 UTC.
static constexpr int64_t EPOCH = 1767225600000;
static constexpr int64_t END = EPOCH + 30 * AGGREGATE_DAY_MS;
static constexpr HistoryTimeBounds RANGE{true, true};
static constexpr int FULL_PATH_RUNS = 5;

namespace
{
struct Sample
{
   int64_t timestamp;
   double value;
};

std::shared_ptr<Node> s_target;

// The target whose per-object tables hold the values in every database;
// it and its items are made once, with the first database's pool.
std::shared_ptr<Node> Target()
{
   if (s_target == nullptr)
   {
      s_target = std::make_shared<Node>(L"history", InetAddress::parse(L"10.0.0.1"), 0);
      NetObjInsert(s_target, true, false);
      for (uint32_t id = 1; id <= ITEMS; id++)
         s_target->addDCObject(new DCItem(id, L"Metric", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_FLOAT, DCI_SCHEDULE_CUSTOM, L"60",
                                          DCI_RETENTION_DEFAULT, nullptr, s_target, L"metric"),
                               false, false);
   }
   return s_target;
}

// The full path's rollups walk every target in the indexes; this one's
// tables lie in the databases of the cases above, not in the full path's.
void RetireTarget()
{
   if (s_target != nullptr)
      NetObjDeleteFromIndexes(*s_target);
}

// Each item's value at every minute of the 30 days.
bool StoreValues(db_handle_t *hdb, uint32_t targetId)
{
   for (uint32_t item = 1; item <= ITEMS; item++)
   {
      String insert = String::format(L"WITH RECURSIVE m(n) AS (SELECT CAST(0 AS bigint) UNION ALL SELECT n+1 FROM m WHERE n<43199) "
                                     L"INSERT INTO idata_%u (item_id,idata_timestamp,idata_value,raw_value) SELECT %u,%lld+n*60000,"
                                     L"CAST(n%%97*%u AS varchar(16)),'' FROM m",
                                     targetId, item, static_cast<long long>(EPOCH), item);
      if (!DBQuery(hdb, insert))
         return false;
   }
   return true;
}

// The target's data and aggregate tables in this database: the target's
// insertion and the first database's rollup create them in the first one
// and note the aggregate tables on the target, so the next databases are
// given theirs beforehand.
bool CreateTargetTables(db_handle_t *hdb, const Node &target)
{
   wchar_t name[64];
   swprintf(name, 64, L"idata_%u", target.getId());
   if (DBIsTableExist(hdb, name) != 1)
      CreateObjectDataTables(target.getId());
   for (bool hourly : {true, false})
   {
      swprintf(name, 64, L"idata_%ls_%u", hourly ? L"1h" : L"1d", target.getId());
      if (target.hasAggregateTable(hourly) && DBIsTableExist(hdb, name) != 1 &&
          !DBQuery(hdb, AggregateTableStatement(g_dbSyntax, hourly, target.getId())))
         return false;
   }
   return true;
}

int64_t RowCount(db_handle_t *hdb, const wchar_t *query)
{
   db_result_t *result = DBSelect(hdb, query);
   if (result == nullptr)
      return -1;
   int64_t count = DBGetFieldInt64(result, 0, 0);
   DBFreeResult(result);
   return count;
}

// Seeds the values and rolls them up through the server's rollups, with
// the database's connection pool; false when the tiers did not come out.
bool SeedHistory(const BenchDatabase &db)
{
   if (!DBConnectionPoolStartup(db.driver, db.server, db.database, db.login, nullptr, db.schema, 1, 4, 60, 3600))
      return false;
   g_dbSyntax = db.syntax;
   LoadConfigCache();
   ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   ConfigWriteStr(L"DataCollection.Aggregation.Enabled", L"1", true);
   std::shared_ptr<Node> target = Target();
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool seeded = CreateTargetTables(hdb, *target) && StoreValues(hdb, target->getId());
   if (seeded)
   {
      for (uint32_t item = 1; item <= ITEMS; item++)
         static_cast<DCItem &>(*target->getDCObjectById(item, 0)).setInitialAggregationWatermark(EPOCH);
      HourlyDataAggregationRollup(END + 5 * MINUTE);
      DailyDataAggregationRollup(END + AGGREGATE_HOUR_MS);
      String hours = String::format(L"SELECT count(*) FROM idata_1h_%u WHERE item_id=%u", target->getId(), READ_ITEM);
      String days = String::format(L"SELECT count(*) FROM idata_1d_%u WHERE item_id=%u", target->getId(), READ_ITEM);
      seeded = RowCount(hdb, hours) == 720 && RowCount(hdb, days) == 30;
   }
   DBConnectionPoolReleaseConnection(hdb);
   DBConnectionPoolShutdown();
   return seeded;
}

struct HistoryDatabase
{
   BenchDatabase db;
   bool seeded;
};

// The seeded file, which takes memory, goes when the program ends.
struct SeededFile
{
   std::string path = SQLiteFile("history.db");
   ~SeededFile() { RemoveSQLiteFiles(path); }
};

const HistoryDatabase &SQLiteHistory()
{
   static SeededFile file;
   static HistoryDatabase history = []
   {
      BenchDatabase db = SQLiteDatabase(file.path);
      return HistoryDatabase{db, CreateTables(db) && SeedHistory(db)};
   }();
   return history;
}

const HistoryDatabase &PostgresHistory()
{
   static HistoryDatabase history = []
   {
      BenchDatabase db = PostgresDatabase();
      return HistoryDatabase{db, CreatePostgresTables() && SeedHistory(db)};
   }();
   return history;
}

// The read's text as the server builds it, in the dialect of the database.
String ReadText(int syntax, DciTier tier)
{
   if (tier == DciTier::RAW)
      return DataSelectQuery(syntax, StorageLayout::PerObject, Target()->getId(), DCO_TYPE_ITEM, DCObjectStorageClass::DEFAULT,
                             HistoricalDataType::PROCESSED, RANGE);
   return TieredDataSelectQuery(syntax, Target()->getId(), tier, DciAggregationFunction::AVERAGE, RANGE);
}

db_statement_t *PrepareRead(db_handle_t *hdb, DciTier tier)
{
   if (tier == DciTier::RAW)
      return PrepareDataSelect(hdb, Target()->getId(), DCO_TYPE_ITEM, DCObjectStorageClass::DEFAULT, HISTORY_MAX_ROWS,
                               HistoricalDataType::PROCESSED, RANGE);
   return PrepareTieredDataSelect(hdb, Target()->getId(), tier, DciAggregationFunction::AVERAGE, HISTORY_MAX_ROWS, RANGE);
}

void ThroughBuilders(benchmark::State &state, const HistoryDatabase &history, DciTier tier)
{
   if (!history.seeded)
   {
      state.SkipWithError("cannot seed the history");
      return;
   }
   const BenchDatabase &db = history.db;
   db_handle_t *hdb = DBConnect(db.driver, db.server, db.database, db.login, nullptr, db.schema, nullptr);
   g_dbSyntax = db.syntax;
   ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   std::vector<Sample> samples;
   for (auto _ : state)
   {
      samples.clear();
      db_statement_t *statement = PrepareRead(hdb, tier);
      if (statement == nullptr)
      {
         state.SkipWithError("cannot prepare the read");
         break;
      }
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, READ_ITEM);
      DBBind(statement, 2, DB_SQLTYPE_BIGINT, EPOCH);
      DBBind(statement, 3, DB_SQLTYPE_BIGINT, END);
      db_result_t *result = DBSelectPrepared(statement);
      if (result != nullptr)
      {
         int rows = DBGetNumRows(result);
         samples.reserve(rows);
         for (int row = 0; row < rows; row++)
            samples.push_back({DBGetFieldInt64(result, row, 0), DBGetFieldDouble(result, row, 1)});
         DBFreeResult(result);
      }
      DBFreeStatement(statement);
      benchmark::DoNotOptimize(samples.data());
   }
   state.SetItemsProcessed(state.iterations() * samples.size());
   DBDisconnect(hdb);
}

// Raw reads prepare the text once for the whole run, or, as the server's
// builders must, for every read.
void SQLiteRaw(benchmark::State &state, DciTier tier, bool prepareEachRead)
{
   if (!SQLiteHistory().seeded)
   {
      state.SkipWithError("cannot seed the history");
      return;
   }
   sqlite3 *db = OpenRawSQLite(Utf8(SQLiteHistory().db.database));
   std::string text = Utf8(ReadText(DB_SYNTAX_SQLITE, tier));
   sqlite3_stmt *stmt = nullptr;
   if (!prepareEachRead)
      sqlite3_prepare_v3(db, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
   std::vector<Sample> samples;
   for (auto _ : state)
   {
      samples.clear();
      if (prepareEachRead)
         sqlite3_prepare_v3(db, text.c_str(), -1, 0, &stmt, nullptr);
      sqlite3_bind_int64(stmt, 1, READ_ITEM);
      sqlite3_bind_int64(stmt, 2, EPOCH);
      sqlite3_bind_int64(stmt, 3, END);
      sqlite3_bind_int64(stmt, 4, HISTORY_MAX_ROWS);
      while (sqlite3_step(stmt) == SQLITE_ROW)
         samples.push_back({sqlite3_column_int64(stmt, 0), sqlite3_column_double(stmt, 1)});
      if (prepareEachRead)
         sqlite3_finalize(stmt);
      else
         sqlite3_reset(stmt);
      benchmark::DoNotOptimize(samples.data());
   }
   state.SetItemsProcessed(state.iterations() * samples.size());
   if (!prepareEachRead)
      sqlite3_finalize(stmt);
   sqlite3_close(db);
}

void SQLiteOurs(benchmark::State &state, DciTier tier)
{
   ThroughBuilders(state, SQLiteHistory(), tier);
}

void PostgresRaw(benchmark::State &state, DciTier tier, bool prepareEachRead)
{
   if (PostgresMissing(state))
      return;
   if (!PostgresHistory().seeded)
   {
      state.SkipWithError("cannot seed the history");
      return;
   }
   PGconn *conn = ConnectRawPostgres();
   PQclear(PQexec(conn, ("SET search_path TO " + PostgresSchema()).c_str()));
   std::string text = NumberedParameters(Utf8(ReadText(DB_SYNTAX_PGSQL, tier)));
   if (!prepareEachRead)
      PQclear(PQprepare(conn, "history_read", text.c_str(), 0, nullptr));
   std::string item = std::to_string(READ_ITEM), from = std::to_string(EPOCH), to = std::to_string(END);
   std::string limit = std::to_string(HISTORY_MAX_ROWS);
   const char *params[] = {item.c_str(), from.c_str(), to.c_str(), limit.c_str()};
   std::vector<Sample> samples;
   for (auto _ : state)
   {
      samples.clear();
      // One round trip either way: PQexecParams parses, binds and runs.
      PGresult *result = prepareEachRead ? PQexecParams(conn, text.c_str(), 4, nullptr, params, nullptr, nullptr, 0)
                                         : PQexecPrepared(conn, "history_read", 4, params, nullptr, nullptr, 0);
      int rows = PQntuples(result);
      samples.reserve(rows);
      for (int row = 0; row < rows; row++)
         samples.push_back({strtoll(PQgetvalue(result, row, 0), nullptr, 10), strtod(PQgetvalue(result, row, 1), nullptr)});
      PQclear(result);
      benchmark::DoNotOptimize(samples.data());
   }
   state.SetItemsProcessed(state.iterations() * samples.size());
   PQfinish(conn);
}

void PostgresOurs(benchmark::State &state, DciTier tier)
{
   if (PostgresMissing(state))
      return;
   ThroughBuilders(state, PostgresHistory(), tier);
}

void RegisterReads()
{
   struct Read
   {
      const char *name;
      DciTier tier;
   } reads[] = {{"RawValues", DciTier::RAW}, {"Hourly", DciTier::HOURLY}, {"Daily", DciTier::DAILY}};
   for (const Read &read : reads)
   {
      DciTier tier = read.tier;
      std::string name = read.name;
      benchmark::internal::Benchmark *cases[] = {
          benchmark::RegisterBenchmark(("SQLiteRaw/" + name).c_str(), [tier](benchmark::State &state) { SQLiteRaw(state, tier, false); }),
          benchmark::RegisterBenchmark(("SQLiteRawEachRead/" + name).c_str(),
                                       [tier](benchmark::State &state) { SQLiteRaw(state, tier, true); }),
          benchmark::RegisterBenchmark(("SQLiteOurs/" + name).c_str(), [tier](benchmark::State &state) { SQLiteOurs(state, tier); }),
          benchmark::RegisterBenchmark(("PostgresRaw/" + name).c_str(),
                                       [tier](benchmark::State &state) { PostgresRaw(state, tier, false); }),
          benchmark::RegisterBenchmark(("PostgresRawEachRead/" + name).c_str(),
                                       [tier](benchmark::State &state) { PostgresRaw(state, tier, true); }),
          benchmark::RegisterBenchmark(("PostgresOurs/" + name).c_str(), [tier](benchmark::State &state) { PostgresOurs(state, tier); })};
      for (benchmark::internal::Benchmark *registered : cases)
         registered->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
   }
}
} // namespace

int BenchMain(int argc, char **argv)
{
   RegisterReads();
   if (!InitializeInterleavedBenchmarks(argc, argv))
      return 1;
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   RetireTarget();
   return RunFullPathCases(FULL_PATH_RUNS) ? 0 : 1;
}
