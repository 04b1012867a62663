// Table values of 500 rows and 5 columns stored per second by a table
// item (new-value processing: last value, packing, the synchronous insert
// in its own transaction, into the single-table layout) beside the same
// packed texts inserted through raw sqlite3 and raw libpq, each with one
// prepared INSERT a value in its own transaction. The "Raw" loops insert
// a text packed before they start, so they measure only the database's
// part; the "RawPacking" loops pack every value first, as the item must,
// so that what the item and the database library add shows apart from
// the packing. The goal is at least 0.7 of the raw rate.
//
// A server stores table values on many collector threads at once, so the
// "Threads" cases drive THREADS table items at once, each on a thread of
// its own, beside raw loops on as many threads, each with its connection.
//
// PostgreSQL: ORVANE_BENCH_PG_ENV names an env file of scripts/pg-test-server.sh;
// without it the bench starts its own server with that script and stops it
// at the end.
#include "bench-server-tables.h"
#include "bench-threads.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovdb.h>
#include <ovsrvflags.h>
#include <ovtable.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

static constexpr int VALUES = 200;
static constexpr int ROWS = 500;
static constexpr int64_t BASE_MS = 1700000000000;
static constexpr uint32_t ITEM_ID = 1;
static constexpr int THREADS = 8;

namespace
{
std::shared_ptr<Table> ProcessTable()
{
   auto table = std::make_shared<Table>();
   table->addColumn(L"pid", DCI_DATA_TYPE_UINT32, nullptr, true);
   table->addColumn(L"name", DCI_DATA_TYPE_STRING);
   table->addColumn(L"cpu", DCI_DATA_TYPE_FLOAT);
   table->addColumn(L"memory", DCI_DATA_TYPE_UINT64);
   table->addColumn(L"user", DCI_DATA_TYPE_STRING);
   for (int r = 0; r < ROWS; r++)
   {
      table->addRow();
      table->set(0, static_cast<uint32_t>(1000 + r));
      table->set(1, String::format(L"process-%d", r));
      table->set(2, r * 0.125);
      table->set(3, static_cast<uint64_t>(r) * 4096 + 1048576);
      table->set(4, (r % 3 == 0) ? L"root" : L"daemon");
   }
   return table;
}

// The values of one thread's item: the item gives each value its title and
// source, so threads do not share them.
const std::vector<std::shared_ptr<Table>> &Tables(int thread = 0)
{
   static std::vector<std::vector<std::shared_ptr<Table>>> tables = [] {
      std::vector<std::vector<std::shared_ptr<Table>>> sets(THREADS);
      for (auto &set : sets)
      {
         for (int i = 0; i < VALUES; i++)
            set.push_back(ProcessTable());
      }
      return sets;
   }();
   return tables[thread];
}

std::string Pack(const Table &table)
{
   char *packed = table.toPackedXML();
   std::string text(packed);
   MemFree(packed);
   return text;
}

// The packed text the item stores, made once for the raw loops that do not pack.
const std::string &PackedText()
{
   static std::string text = Pack(*Tables()[0]);
   return text;
}

// Value i of thread t's text for a raw loop: packed now into scratch, or made before.
const std::string &TextToInsert(int t, int i, bool pack, std::string *scratch)
{
   if (!pack)
      return PackedText();
   *scratch = Pack(*Tables(t)[i]);
   return *scratch;
}

void ClearValues()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   DBQuery(hdb, L"DELETE FROM tdata");
   DBConnectionPoolReleaseConnection(hdb);
}

// The items' road on a database with the server's tables, through the
// connection pool as the collector's workers use it: each thread hands its
// own item every value.
void ThroughItems(benchmark::State &state, const BenchDatabase &db, int threads)
{
   if (!DBConnectionPoolStartup(db.driver, db.server, db.database, db.login, nullptr, db.schema, 2, threads + 8, 60, 3600))
   {
      state.SkipWithError("cannot connect through libovdb");
      return;
   }
   g_dbSyntax = db.syntax;
   LoadConfigCache();
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   auto node = std::make_shared<Node>(L"bench", InetAddress::parse(L"10.0.0.1"), 0);
   NetObjInsert(node, true, false);
   std::vector<std::shared_ptr<DCTable>> items;
   for (int t = 0; t < threads; t++)
      items.push_back(std::make_shared<DCTable>(ITEM_ID + t, L"Processes", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr,
                                                DCI_RETENTION_DEFAULT, nullptr, node, L"Processes"));
   Tables();
   int64_t ms = BASE_MS;
   uint64_t failedBefore = DCTable::getFailedInsertCount();
   for (auto _ : state)
   {
      OnThreads(threads, [&](int t) {
         bool updateStatus;
         int64_t at = ms;
         for (const std::shared_ptr<Table> &value : Tables(t))
            items[t]->processNewValue(Timestamp::fromMilliseconds(at += 1000), value, &updateStatus, false);
      });
      ms += VALUES * 1000;
      state.PauseTiming();
      if (DCTable::getFailedInsertCount() != failedBefore)
         state.SkipWithError("the item's inserts failed");
      ClearValues();
      state.ResumeTiming();
   }
   state.SetItemsProcessed(state.iterations() * VALUES * threads);
   items.clear();
   DBConnectionPoolShutdown();
}

const char INSERT_VALUE[] = "INSERT INTO tdata (item_id,tdata_timestamp,tdata_value) VALUES (?,?,?)";

// Raw sqlite3 on threads connections, thread t inserting as item t + 1.
void SQLiteRaw(benchmark::State &state, bool pack, int threads)
{
   std::string path = SQLiteFile("raw.db");
   CreateTables(SQLiteDatabase(path));
   std::vector<sqlite3 *> connections(threads);
   std::vector<sqlite3_stmt *> statements(threads);
   for (int t = 0; t < threads; t++)
   {
      connections[t] = OpenRawSQLite(path);
      sqlite3_prepare_v3(connections[t], INSERT_VALUE, -1, SQLITE_PREPARE_PERSISTENT, &statements[t], nullptr);
   }
   PackedText();
   int64_t ms = BASE_MS;
   for (auto _ : state)
   {
      OnThreads(threads, [&](int t) {
         sqlite3 *db = connections[t];
         sqlite3_stmt *stmt = statements[t];
         std::string scratch;
         int64_t at = ms;
         for (int i = 0; i < VALUES; i++)
         {
            const std::string &text = TextToInsert(t, i, pack, &scratch);
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_bind_int64(stmt, 1, ITEM_ID + t);
            sqlite3_bind_int64(stmt, 2, at += 1000);
            sqlite3_bind_text(stmt, 3, text.c_str(), static_cast<int>(text.size()), SQLITE_STATIC);
            if (sqlite3_step(stmt) != SQLITE_DONE)
               state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_reset(stmt);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
         }
      });
      ms += VALUES * 1000;
      state.PauseTiming();
      sqlite3_exec(connections[0], "DELETE FROM tdata", nullptr, nullptr, nullptr);
      state.ResumeTiming();
   }
   state.SetItemsProcessed(state.iterations() * VALUES * threads);
   for (int t = 0; t < threads; t++)
   {
      sqlite3_finalize(statements[t]);
      sqlite3_close(connections[t]);
   }
   RemoveSQLiteFiles(path);
}

void SQLiteItem(benchmark::State &state, int threads)
{
   OnSQLiteTables(state, "item.db", [&](const BenchDatabase &db) { ThroughItems(state, db, threads); });
}

// Raw libpq on threads connections, thread t inserting as item t + 1.
void PostgresRaw(benchmark::State &state, bool pack, int threads)
{
   if (PostgresMissing(state) || !CreatePostgresTables())
      return;
   std::vector<PGconn *> connections(threads);
   for (PGconn *&conn : connections)
   {
      conn = ConnectRawPostgres();
      PQclear(PQexec(conn, ("SET search_path TO " + PostgresSchema()).c_str()));
      PQclear(PQprepare(conn, "bench_insert", "INSERT INTO tdata (item_id,tdata_timestamp,tdata_value) VALUES ($1,$2,$3)", 0,
                        nullptr));
   }
   PQclear(PQexec(connections[0], "TRUNCATE tdata"));
   PackedText();
   int64_t ms = BASE_MS;
   for (auto _ : state)
   {
      OnThreads(threads, [&](int t) {
         PGconn *conn = connections[t];
         std::string item = std::to_string(ITEM_ID + t), scratch;
         int64_t at = ms;
         for (int i = 0; i < VALUES; i++)
         {
            const std::string &text = TextToInsert(t, i, pack, &scratch);
            PQclear(PQexec(conn, "BEGIN"));
            std::string timestamp = std::to_string(at += 1000);
            const char *params[] = {item.c_str(), timestamp.c_str(), text.c_str()};
            ExpectCommandOK(state, conn, PQexecPrepared(conn, "bench_insert", 3, params, nullptr, nullptr, 0));
            PQclear(PQexec(conn, "COMMIT"));
         }
      });
      ms += VALUES * 1000;
      state.PauseTiming();
      PQclear(PQexec(connections[0], "TRUNCATE tdata"));
      state.ResumeTiming();
   }
   state.SetItemsProcessed(state.iterations() * VALUES * threads);
   for (PGconn *conn : connections)
      PQfinish(conn);
}

void PostgresItem(benchmark::State &state, int threads)
{
   if (PostgresMissing(state) || !CreatePostgresTables())
      return;
   ThroughItems(state, PostgresDatabase(), threads);
}
} // namespace

BENCHMARK_CAPTURE(SQLiteRaw, Raw, false, 1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(SQLiteRaw, RawPacking, true, 1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(SQLiteItem, Item, 1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(SQLiteRaw, RawThreads, false, THREADS)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(SQLiteRaw, RawPackingThreads, true, THREADS)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(SQLiteItem, ItemThreads, THREADS)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(PostgresRaw, Raw, false, 1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(PostgresRaw, RawPacking, true, 1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(PostgresItem, Item, 1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(PostgresRaw, RawThreads, false, THREADS)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(PostgresRaw, RawPackingThreads, true, THREADS)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(PostgresItem, ItemThreads, THREADS)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
