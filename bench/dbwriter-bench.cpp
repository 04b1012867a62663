// Collected values per second through the background database writers
// (queued by the caller's thread, written in the single-table layout)
// beside the same rows through raw sqlite3 (one prepared INSERT a row in
// 1000-row transactions, the driver's PRAGMAs) and raw libpq (a prepared
// 100-row INSERT in 1000-row transactions, as the writer batches them, each
// statement waiting for its outcome or a transaction's statements in one
// pipeline as the writer sends them; COPY as the ceiling), and the writers
// of the per-object layout on PostgreSQL (the same rows in the tables of the
// 50 nodes) beside the same raw libpq. Every iteration
// writes VALUES new rows into an empty table; the goal is at least 0.7 of
// the raw prepared-insert rate.
//
// PostgreSQL: ORVANE_BENCH_PG_ENV names an env file of scripts/pg-test-server.sh;
// without it the bench starts its own server with that script and stops it
// at the end.
#include "bench-server-tables.h"

#include <ovcore-datacoll-tables.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-datacoll-writer.h>
#include <ovcore-datacoll.h>
#include <ovdb.h>
#include <ovsrvflags.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <string>
#include <unistd.h>
#include <vector>

static constexpr int VALUES = 200000;
static constexpr int ITEMS = 2000;
static constexpr uint32_t NODES = 50;
static constexpr int ROWS_PER_TRANSACTION = 1000;
static constexpr int ROWS_PER_STATEMENT = 100;
static constexpr int64_t BASE_MS = 1700000000000;

namespace
{
struct Value
{
   uint32_t nodeId;
   uint32_t itemId;
   int64_t timestamp;
   std::string text;
   std::wstring wideText;
};

const std::vector<Value> &Values()
{
   static std::vector<Value> values = [] {
      std::vector<Value> v;
      for (int i = 0; i < VALUES; i++)
      {
         std::string text = std::to_string(i * 0.25);
         uint32_t item = static_cast<uint32_t>(i % ITEMS) + 1;
         v.push_back(Value{item % NODES + 1, item, BASE_MS + i / ITEMS * 1000, text, std::wstring(text.begin(), text.end())});
      }
      return v;
   }();
   return values;
}

// The connection pool the writers use, on a database with the server's
// tables; in the per-object layout with the nodes' tables made.
bool StartWriterPool(const BenchDatabase &db, bool perObject = false)
{
   if (!DBConnectionPoolStartup(db.driver, db.server, db.database, db.login, nullptr, db.schema, 2, 8, 60, 3600))
      return false;
   g_dbSyntax = db.syntax;
   LoadConfigCache();
   if (!perObject)
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      return true;
   }
   ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   for (uint32_t node = 1; node <= NODES; node++)
      CreateObjectDataTables(node);
   return true;
}

// PostgreSQL empties the tables as the raw loops do: the dead rows a DELETE
// leaves would slow the next iteration's inserts.
void ClearTable(db_handle_t *hdb, const std::wstring &table)
{
   DBQuery(hdb, (((g_dbSyntax == DB_SYNTAX_PGSQL) ? L"TRUNCATE " : L"DELETE FROM ") + table).c_str());
}

void ClearValues()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   if (IsServerFlagSet(AF_SINGLE_TABLE_PERF_DATA))
      ClearTable(hdb, L"idata");
   else
      for (uint32_t node = 1; node <= NODES; node++)
         ClearTable(hdb, L"idata_" + std::to_wstring(node));
   DBConnectionPoolReleaseConnection(hdb);
}

void ThroughWriters(benchmark::State &state)
{
   for (auto _ : state)
   {
      StartDBWriter();
      for (const Value &v : Values())
         QueueIDataInsert(v.timestamp, v.nodeId, v.itemId, v.wideText.c_str(), v.wideText.c_str(), 0, nullptr);
      StopDBWriter();
      state.PauseTiming();
      if (GetDBWriterRefusedRowCount() != 0)
         state.SkipWithError("the writers refused rows");
      ClearValues();
      state.ResumeTiming();
   }
   state.SetItemsProcessed(state.iterations() * VALUES);
}

const char INSERT_ROW[] = "INSERT INTO idata (item_id,idata_timestamp,idata_value,raw_value) VALUES (?,?,?,?)";

void SQLiteRaw(benchmark::State &state)
{
   std::string path = SQLiteFile("raw.db");
   sqlite3 *db = OpenRawSQLiteTables(path);
   sqlite3_stmt *stmt;
   sqlite3_prepare_v3(db, INSERT_ROW, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
   for (auto _ : state)
   {
      const std::vector<Value> &values = Values();
      for (size_t i = 0; i < values.size(); i++)
      {
         if (i % ROWS_PER_TRANSACTION == 0)
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
         const Value &v = values[i];
         sqlite3_bind_int64(stmt, 1, v.itemId);
         sqlite3_bind_int64(stmt, 2, v.timestamp);
         sqlite3_bind_text(stmt, 3, v.text.c_str(), static_cast<int>(v.text.size()), SQLITE_STATIC);
         sqlite3_bind_text(stmt, 4, v.text.c_str(), static_cast<int>(v.text.size()), SQLITE_STATIC);
         if (sqlite3_step(stmt) != SQLITE_DONE)
            state.SkipWithError(sqlite3_errmsg(db));
         sqlite3_reset(stmt);
         if (i % ROWS_PER_TRANSACTION == ROWS_PER_TRANSACTION - 1 || i == values.size() - 1)
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      }
      state.PauseTiming();
      sqlite3_exec(db, "DELETE FROM idata", nullptr, nullptr, nullptr);
      state.ResumeTiming();
   }
   state.SetItemsProcessed(state.iterations() * VALUES);
   sqlite3_finalize(stmt);
   sqlite3_close(db);
   RemoveSQLiteFiles(path);
}

void SQLiteWriters(benchmark::State &state)
{
   std::string path = SQLiteFile("writers.db");
   BenchDatabase db = SQLiteDatabase(path);
   if (CreateTables(db) && StartWriterPool(db))
   {
      ThroughWriters(state);
      DBConnectionPoolShutdown();
   }
   else
   {
      state.SkipWithError("cannot open SQLite file through libovdb");
   }
   RemoveSQLiteFiles(path);
}

// Iterations of a raw libpq writer on the bench's own schema, each into an
// empty idata table.
template <typename Iteration> void RunRawPostgres(benchmark::State &state, Iteration iteration)
{
   PGconn *conn = ConnectRawPostgres();
   PQclear(PQexec(conn, ("SET search_path TO " + PostgresSchema()).c_str()));
   PQclear(PQexec(conn, "TRUNCATE idata"));
   for (auto _ : state)
   {
      iteration(conn);
      state.PauseTiming();
      PQclear(PQexec(conn, "TRUNCATE idata"));
      state.ResumeTiming();
   }
   state.SetItemsProcessed(state.iterations() * VALUES);
   PQfinish(conn);
}

// The results of every statement sent since the pipeline began, then its end.
void CollectPipeline(benchmark::State &state, PGconn *conn)
{
   PQpipelineSync(conn);
   for (;;)
   {
      PGresult *result = PQgetResult(conn);
      if (result == nullptr)
         continue;
      ExecStatusType status = PQresultStatus(result);
      if (status == PGRES_FATAL_ERROR)
         state.SkipWithError(PQerrorMessage(conn));
      PQclear(result);
      if (status == PGRES_PIPELINE_SYNC)
         break;
   }
   PQexitPipelineMode(conn);
}

std::string MultiRowInsert(int rows)
{
   std::string sql = "INSERT INTO idata (item_id,idata_timestamp,idata_value,raw_value) VALUES ";
   for (int r = 0; r < rows; r++)
   {
      sql += (r == 0) ? "(" : ",(";
      for (int c = 1; c <= 4; c++)
         sql += "$" + std::to_string(r * 4 + c) + ((c < 4) ? "," : ")");
   }
   return sql;
}

// The parameters of the rows from first on, for one prepared multi-row insert.
struct RowParameters
{
   std::vector<std::string> numbers = std::vector<std::string>(ROWS_PER_STATEMENT * 2);
   std::vector<const char *> params = std::vector<const char *>(ROWS_PER_STATEMENT * 4);

   void set(const std::vector<Value> &values, size_t first)
   {
      for (int r = 0; r < ROWS_PER_STATEMENT; r++)
      {
         const Value &v = values[first + r];
         numbers[r * 2] = std::to_string(v.itemId);
         numbers[r * 2 + 1] = std::to_string(v.timestamp);
         const char *row[] = {numbers[r * 2].c_str(), numbers[r * 2 + 1].c_str(), v.text.c_str(), v.text.c_str()};
         std::copy(row, row + 4, params.begin() + r * 4);
      }
   }
};

// Each statement waits for its outcome, or (pipelined) a transaction's
// statements go out in one pipeline, as the writer sends them.
void PostgresRaw(benchmark::State &state, bool pipelined)
{
   if (PostgresMissing(state) || !CreatePostgresTables())
      return;
   RowParameters rows;
   int count = static_cast<int>(rows.params.size());
   bool prepared = false;
   RunRawPostgres(state, [&](PGconn *conn) {
      if (!prepared)
         PQclear(PQprepare(conn, "bench_insert", MultiRowInsert(ROWS_PER_STATEMENT).c_str(), 0, nullptr));
      prepared = true;
      const std::vector<Value> &values = Values();
      for (size_t i = 0; i < values.size(); i += ROWS_PER_STATEMENT)
      {
         if (i % ROWS_PER_TRANSACTION == 0)
         {
            PQclear(PQexec(conn, "BEGIN"));
            if (pipelined)
               PQenterPipelineMode(conn);
         }
         rows.set(values, i);
         if (pipelined)
            PQsendQueryPrepared(conn, "bench_insert", count, rows.params.data(), nullptr, nullptr, 0);
         else
            ExpectCommandOK(state, conn, PQexecPrepared(conn, "bench_insert", count, rows.params.data(), nullptr, nullptr, 0));
         if ((i + ROWS_PER_STATEMENT) % ROWS_PER_TRANSACTION != 0 && i + ROWS_PER_STATEMENT < values.size())
            continue;
         if (pipelined)
            CollectPipeline(state, conn);
         PQclear(PQexec(conn, "COMMIT"));
      }
   });
}

// The fastest way rows reach PostgreSQL: one COPY stream in one transaction.
void PostgresCopy(benchmark::State &state)
{
   if (PostgresMissing(state) || !CreatePostgresTables())
      return;
   RunRawPostgres(state, [&](PGconn *conn) {
      PQclear(PQexec(conn, "BEGIN"));
      PQclear(PQexec(conn, "COPY idata (item_id,idata_timestamp,idata_value,raw_value) FROM STDIN"));
      std::string line;
      for (const Value &v : Values())
      {
         line = std::to_string(v.itemId) + '\t' + std::to_string(v.timestamp) + '\t' + v.text + '\t' +
                v.text + '\n';
         PQputCopyData(conn, line.data(), static_cast<int>(line.size()));
      }
      PQputCopyEnd(conn, nullptr);
      ExpectCommandOK(state, conn, PQgetResult(conn));
      PQclear(PQexec(conn, "COMMIT"));
   });
}

void PostgresWriters(benchmark::State &state)
{
   if (PostgresMissing(state) || !CreatePostgresTables())
      return;
   if (!StartWriterPool(PostgresDatabase()))
   {
      state.SkipWithError("cannot connect through libovdb");
      return;
   }
   ThroughWriters(state);
   DBConnectionPoolShutdown();
}

void PostgresPerObjectWriters(benchmark::State &state)
{
   if (PostgresMissing(state) || !CreatePostgresTables())
      return;
   if (!StartWriterPool(PostgresDatabase(), true))
   {
      state.SkipWithError("cannot connect through libovdb");
      return;
   }
   ThroughWriters(state);
   DBConnectionPoolShutdown();
}
} // namespace

BENCHMARK(SQLiteRaw)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(SQLiteWriters)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(PostgresRaw, Waiting, false)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(PostgresRaw, Pipelined, true)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(PostgresWriters)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(PostgresPerObjectWriters)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(PostgresCopy)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
