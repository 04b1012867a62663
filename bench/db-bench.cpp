// Batched inserts through libovdb beside the same rows through raw sqlite3
// and raw libpq, so the library's own cost shows as the difference. Each
// iteration inserts ROWS rows with one prepared statement in one transaction.
//
// PostgreSQL: ORVANE_BENCH_PG_ENV names an env file of scripts/pg-test-server.sh;
// without it the bench starts its own server with that script and stops it
// at the end. The PostgreSQL cases are skipped, with a message, only when no
// server can be had.
#include "bench-databases.h"
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <ovdb.h>
#include <sqlite3.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Five benchmark cases insert the same generated rows, so their times can be set side by side.
// Rows() builds the data once and hands out one shared vector; the raw cases bind it through
// sqlite3 or libpq, while the library cases open a database, create the table and pass the handle
// to InsertThroughLibrary. That setup runs before the benchmark loop and is not measured;
// preparing, inserting and committing run inside it. The table is not emptied between iterations,
// so it grows by ROWS each time.
static constexpr int ROWS = 10000;

namespace
{
struct Row
{
   int32_t id;
   int64_t counter;
   double ratio;
   std::string name;
   std::wstring wideName;
};
} // namespace

static const std::vector<Row> &Rows()
{
   static std::vector<Row> rows = [] {
      std::vector<Row> r;
      for (int i = 0; i < ROWS; i++)
      {
         std::string name = "node-" + std::to_string(i) + "-interface-eth0";
         // The cast comes before the multiplication because the product leaves 32 bits from i =
         // 2148 (2148006444). Row 7 is id 7, counter 7000021, ratio 1.0, "node-7-interface-eth0".
         // Copying char by char into the wide string works only because the names are plain ASCII.
         r.push_back(Row{i, static_cast<int64_t>(i) * 1000003, i / 7.0, name, std::wstring(name.begin(), name.end())});
      }
      return r;
   }();
   return rows;
}

// No key or index, so an insert has no index to maintain and repeated ids from later iterations
// are accepted.
static const char CREATE_TABLE[] = "CREATE TABLE bench_rows (id integer, counter bigint, ratio double precision, name varchar(63))";
static const char INSERT_ROW[] = "INSERT INTO bench_rows (id,counter,ratio,name) VALUES (?,?,?,?)";

static void SQLiteRaw(benchmark::State &state)
{
   sqlite3 *db;
   sqlite3_open_v2(SQLiteFile("raw.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
   sqlite3_busy_timeout(db, 30000);
   sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
   sqlite3_exec(db, CREATE_TABLE, nullptr, nullptr, nullptr);
   for (auto _ : state)
   {
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      sqlite3_stmt *stmt;
      // Prepared anew in each iteration, as InsertThroughLibrary does, so both sides pay for one
      // prepare per ROWS rows.
      sqlite3_prepare_v3(db, INSERT_ROW, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
      for (const Row &row : Rows())
      {
         sqlite3_bind_int64(stmt, 1, row.id);
         sqlite3_bind_int64(stmt, 2, row.counter);
         sqlite3_bind_double(stmt, 3, row.ratio);
         // SQLITE_STATIC makes sqlite3 keep the pointer without copying, which holds because the
         // vector behind Rows() is never changed after it is built.
         sqlite3_bind_text(stmt, 4, row.name.c_str(), static_cast<int>(row.name.size()), SQLITE_STATIC);
         if (sqlite3_step(stmt) != SQLITE_DONE)
            state.SkipWithError(sqlite3_errmsg(db));
         // A stepped statement must be reset before it can take new bindings.
         sqlite3_reset(stmt);
      }
      sqlite3_finalize(stmt);
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
   }
   state.SetItemsProcessed(state.iterations() * ROWS);
   sqlite3_close(db);
}

// Wide text is what callers hold; the UTF-8 form shows the library's cost
// without the text conversion that raw callers skip.
static void InsertThroughLibrary(benchmark::State &state, db_handle_t *db, bool wideText)
{
   for (auto _ : state)
   {
      DBBegin(db);
      db_statement_t *stmt = DBPrepare(db, String(INSERT_ROW), true);
      for (const Row &row : Rows())
      {
         DBBind(stmt, 1, DB_SQLTYPE_INTEGER, row.id);
         DBBind(stmt, 2, DB_SQLTYPE_BIGINT, row.counter);
         DBBind(stmt, 3, DB_SQLTYPE_DOUBLE, row.ratio);
         if (wideText)
            DBBind(stmt, 4, DB_SQLTYPE_VARCHAR, row.wideName.c_str(), DB_BIND_STATIC);
         else
            DBBind(stmt, 4, DB_SQLTYPE_VARCHAR, DB_CTYPE_UTF8_STRING, const_cast<char *>(row.name.c_str()), DB_BIND_STATIC);
         if (!DBExecute(stmt))
            state.SkipWithError("insert failed");
      }
      DBFreeStatement(stmt);
      DBCommit(db);
   }
   state.SetItemsProcessed(state.iterations() * ROWS);
}

static void SQLiteLibrary(benchmark::State &state, bool wideText)
{
   wchar_t error[DBDRV_MAX_ERROR_TEXT];
   // Each text form has its own file, so the two cases never add rows to the same table.
   db_handle_t *db = DBConnect(Driver(L"sqlite"), nullptr, String(SQLiteFile(wideText ? "ovdb-wide.db" : "ovdb-utf8.db").c_str()), nullptr, nullptr, nullptr, error);
   if (db == nullptr)
   {
      state.SkipWithError("cannot open SQLite file through libovdb");
      return;
   }
   DBQuery(db, String(CREATE_TABLE));
   InsertThroughLibrary(state, db, wideText);
   DBDisconnect(db);
}

static void PostgresRaw(benchmark::State &state)
{
   if (PostgresMissing(state))
      return;
   PGconn *conn = ConnectRawPostgres();
   // The table can remain from an earlier run on the same server; dropping it gives this case an
   // empty one.
   PQclear(PQexec(conn, "DROP TABLE IF EXISTS bench_rows"));
   PQclear(PQexec(conn, CREATE_TABLE));
   for (auto _ : state)
   {
      PQclear(PQexec(conn, "BEGIN"));
      // With no parameter types given, the server infers them from the target columns.
      PQclear(PQprepare(conn, "bench_insert", "INSERT INTO bench_rows (id,counter,ratio,name) VALUES ($1,$2,$3,$4)", 0, nullptr));
      for (const Row &row : Rows())
      {
         char id[16], counter[32], ratio[32];
         snprintf(id, sizeof(id), "%d", row.id);
         snprintf(counter, sizeof(counter), "%lld", static_cast<long long>(row.counter));
         // 17 significant digits are enough for a double to survive the trip through text
         // unchanged.
         snprintf(ratio, sizeof(ratio), "%.17g", row.ratio);
         const char *values[] = {id, counter, ratio, row.name.c_str()};
         PGresult *r = PQexecPrepared(conn, "bench_insert", 4, values, nullptr, nullptr, 0);
         if (PQresultStatus(r) != PGRES_COMMAND_OK)
            state.SkipWithError(PQerrorMessage(conn));
         PQclear(r);
      }
      // A prepared name lasts for the whole session, so without this the next iteration's
      // PQprepare would fail on a duplicate name.
      PQclear(PQexec(conn, "DEALLOCATE bench_insert"));
      PQclear(PQexec(conn, "COMMIT"));
   }
   state.SetItemsProcessed(state.iterations() * ROWS);
   PQfinish(conn);
}

static void PostgresLibrary(benchmark::State &state)
{
   if (PostgresMissing(state))
      return;
   const PostgresServer &s = Postgres();
   wchar_t error[DBDRV_MAX_ERROR_TEXT];
   db_handle_t *db = DBConnect(Driver(L"pgsql"), String((s.host + ":" + s.port).c_str()), String(s.database.c_str()),
                               String(s.user.c_str()), nullptr, nullptr, error);
   if (db == nullptr)
   {
      state.SkipWithError("cannot connect through libovdb");
      return;
   }
   DBQuery(db, L"DROP TABLE IF EXISTS bench_rows");
   DBQuery(db, String(CREATE_TABLE));
   InsertThroughLibrary(state, db, true);
   DBDisconnect(db);
}

BENCHMARK(SQLiteRaw)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(SQLiteLibrary, WideText, true)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(SQLiteLibrary, UTF8Text, false)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// A fixed count gives 5 x 10,000 = 50,000 rows per case, while MinTime lets the benchmark library
// choose the count and call the function again with a larger one.
BENCHMARK(PostgresRaw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PostgresLibrary)->Unit(benchmark::kMillisecond)->Iterations(5);
