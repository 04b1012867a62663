// The database manager's transfers of collected data, and its upgrade of that
// data to millisecond times, beside the raw work of their engines. The
// transfers run the built ovdbmgr on databases made by the creation scripts,
// each holding one node with 1,000,000 collected-data rows
// (ORVANE_BENCH_DBMGR_ROWS sets another number):
// - DM-1: "export" of an SQLite database to an SQLite file beside sqlite3_exec
//   inserts of the same rows as text literals in one transaction; goal at
//   least 0.5 of their rows/s.
// - DM-2: "migrate" with -j 1 from one PostgreSQL database to another beside
//   libpq prepared inserts of the same rows in transactions of 4096; goal at
//   least 0.7 of their rows/s.
// - DM-60.7-sqlite and DM-60.7-pgsql: the upgrade step 60.7 -> 60.8 in this
//   process on the tool's connection, on a single-table idata of 10,000,000
//   rows in seconds (ORVANE_BENCH_DBMGR_STEP_ROWS sets another number),
//   beside the same work done directly: sqlite3 builds the new table with
//   its key, copies the rows times 1000 and renames it; psql runs the step's
//   statements. Goal at most 1.5 times the direct time.
// - DM-30.86-sqlite and DM-30.86-pgsql: the upgrade step 30.86 -> 30.87 in
//   this process (the single tables lose their key and node_id and get the
//   key on item_id and the timestamp) on an idata of 10,000,000 rows
//   (ORVANE_BENCH_DBMGR_STEP_ROWS again), beside the same change done
//   directly: sqlite3 builds the new table with its key, copies the rows and
//   renames it; psql runs the same ALTERs. Goal at most 1.5 times the direct
//   time.
// - DM-3: ConvertGroupIdColumn of the upgrade steps on object_access_snapshot
//   with 2,000,000 rows of 200 groups in the old form, on SQLite and on
//   PostgreSQL, beside one set-based UPDATE of the same rows run by sqlite3
//   and by psql; goal at most 2 times their time. Before each run the rows
//   are put back into the old form, untimed.
//
// PostgreSQL: ORVANE_BENCH_PG_ENV names an env file of scripts/pg-test-server.sh;
// without it the bench starts its own server with that script and stops it
// at the end.
#include "../dbmgr/dbmgr.h"
#include "../dbmgr/tests/seed-rows.h"
#include "../dbmgr/upgrade/major-30-steps.h"
#include "../dbmgr/upgrade/major-60-steps.h"
#include "bench-databases.h"
#include "bench-median-reporter.h"
#include "bench-peer-runs.h"
#include "bench-psql-timing.h"

#include <ovdb.h>
#include <ovdbmgr.h>
#include <ovlog.h>
#include <upgrade/shared-routines.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace
{
constexpr double EXPORT_GOAL = 0.5;
constexpr double MIGRATION_GOAL = 0.7;
constexpr double STEP_GOAL = 1.5;
constexpr int REPETITIONS = 5;
constexpr int RAW_TRANSACTION_SIZE = 4096;
constexpr uint32_t NODE_ID = 1001;
constexpr int ITEMS = 1000;
constexpr double CONVERSION_GOAL = 2.0;
constexpr long long SNAPSHOT_ROWS = 2000000;
constexpr int SNAPSHOT_GROUPS = 200;
// The set-based rewrite the tool's conversion is set beside, and the statement that undoes it.
const char *const SET_BASED_UPDATE = "UPDATE object_access_snapshot SET user_id=(user_id & 1073741823) | 1073741824 WHERE user_id<0";
const char *const BACK_TO_OLD_FORM = "UPDATE object_access_snapshot SET user_id=user_id-3221225472 WHERE user_id>=1073741824";

long long Rows()
{
   static long long rows = [] {
      const char *given = getenv("ORVANE_BENCH_DBMGR_ROWS");
      return (given != nullptr) ? atoll(given) : 1000000LL;
   }();
   return rows;
}

// Row i of the seeded data, the same in every engine and in the raw peers.
long long RowItem(long long i)
{
   return i % ITEMS + 1;
}
long long RowTimestamp(long long i)
{
   return 1700000000000LL + (i / ITEMS) * 1000;
}
std::string RowValue(long long i)
{
   return std::to_string(i % 997) + ".25";
}

std::string ToolPath()
{
   char exe[4096];
   ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
   std::string path(exe, static_cast<size_t>((n > 0) ? n : 0));
   return path.substr(0, path.rfind('/') + 1) + "ovdbmgr";
}

std::string WriteConfig(const char *name, const std::string &serverLines)
{
   std::string path = SQLiteFile(name);
   std::ofstream(path) << "[server]\n" << serverLines;
   return path;
}

std::string SQLiteConfig(const char *name, const std::string &file)
{
   return WriteConfig(name, "DBDriver = sqlite\nDBName = " + file + "\n");
}

std::string PostgresConfig(const char *name, const std::string &database)
{
   const PostgresServer &s = Postgres();
   return WriteConfig(name, "DBDriver = pgsql\nDBServer = " + s.host + ":" + s.port + "\nDBName = " + database + "\nDBLogin = " + s.user +
                                "\nDBPassword = \"\"\n");
}

bool InitDatabase(const std::string &config, const char *type)
{
   return RunTool({ToolPath(), "-q", "-c", config, "-p", "Bench1-Password", "init", std::string(SCHEMA_SCRIPT_DIR) + "/dbinit_" + type + ".sql"});
}

bool Exec(db_handle_t *db, const std::string &sql)
{
   return DBQuery(db, String(sql.c_str()));
}

// The library's connections to a database of the SQLite file or of the server.
db_handle_t *ConnectSQLite(const std::string &file)
{
   wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
   return DBConnect(Driver(L"sqlite"), nullptr, String(file.c_str()), nullptr, nullptr, nullptr, error);
}

db_handle_t *ConnectPostgres(const std::string &database)
{
   const PostgresServer &s = Postgres();
   wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
   return DBConnect(Driver(L"pgsql"), String((s.host + ":" + s.port).c_str()), String(database.c_str()), String(s.user.c_str()), L"",
                    nullptr, error);
}

// A raw connection to that database of the server.
PGconn *ConnectRawPostgresTo(const std::string &database)
{
   const PostgresServer &s = Postgres();
   const char *keywords[] = {"host", "port", "user", "dbname", nullptr};
   const char *values[] = {s.host.c_str(), s.port.c_str(), s.user.c_str(), database.c_str(), nullptr};
   return PQconnectdbParams(keywords, values, 0);
}

// The node, its items and its per-object table; the rows come from the engine's own fastest path.
bool SeedTarget(db_handle_t *db, bool postgres)
{
   if (!InsertSeedRow(db, postgres, "nodes", {{"id", std::to_string(NODE_ID)}}))
      return false;
   for (int item = 1; item <= ITEMS; item++)
   {
      if (!InsertSeedRow(db, postgres, "items", {{"item_id", std::to_string(item)}, {"node_id", std::to_string(NODE_ID)}}))
         return false;
   }
   // The node's table data is empty, but the tool copies every per-node table.
   return Exec(db, "CREATE TABLE idata_1001 (item_id integer not null,idata_timestamp bigint not null,idata_value varchar(255) null,"
                   "raw_value varchar(255) null,PRIMARY KEY(item_id,idata_timestamp))") &&
          Exec(db, "CREATE TABLE tdata_1001 (item_id integer not null,tdata_timestamp bigint not null,tdata_value text null,"
                   "PRIMARY KEY(item_id,tdata_timestamp))");
}

bool SeedSQLiteRows(const std::string &file)
{
   sqlite3 *db = nullptr;
   if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
      return false;
   sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
   sqlite3_stmt *insert = nullptr;
   sqlite3_prepare_v2(db, "INSERT INTO idata_1001 VALUES (?,?,?,?)", -1, &insert, nullptr);
   bool ok = insert != nullptr;
   for (long long i = 0; ok && i < Rows(); i++)
   {
      std::string value = RowValue(i);
      sqlite3_bind_int64(insert, 1, RowItem(i));
      sqlite3_bind_int64(insert, 2, RowTimestamp(i));
      sqlite3_bind_text(insert, 3, value.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 4, value.c_str(), -1, SQLITE_TRANSIENT);
      ok = sqlite3_step(insert) == SQLITE_DONE;
      sqlite3_reset(insert);
   }
   sqlite3_finalize(insert);
   ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
   sqlite3_close(db);
   return ok;
}

struct SQLiteSource
{
   std::string file, config;
   bool ready = false;
};

const SQLiteSource &SQLiteSourceDatabase()
{
   static SQLiteSource source = [] {
      SQLiteSource s;
      s.file = SQLiteFile("dbmgr-source.db");
      s.config = SQLiteConfig("dbmgr-source.conf", s.file);
      if (!InitDatabase(s.config, "sqlite"))
         return s;
      db_handle_t *db = ConnectSQLite(s.file);
      bool seeded = (db != nullptr) && SeedTarget(db, false);
      DBDisconnect(db);
      s.ready = seeded && SeedSQLiteRows(s.file);
      return s;
   }();
   return source;
}

PGconn *RawConnection()
{
   static PGconn *conn = ConnectRawPostgres();
   return conn;
}

// A database of its own on the server, made by the creation script; the source gets the node and its rows.
struct PostgresDatabases
{
   std::string sourceConfig, destinationConfig;
   bool ready = false;
};

bool MakePostgresDatabase(const std::string &name, const std::string &config)
{
   RunRawPostgres(RawConnection(), "DROP DATABASE IF EXISTS " + name);
   return RunRawPostgres(RawConnection(), "CREATE DATABASE " + name) && InitDatabase(config, "pgsql");
}

const PostgresDatabases &PostgresMigrationDatabases()
{
   static PostgresDatabases databases = [] {
      PostgresDatabases d;
      std::string suffix = std::to_string(getpid());
      std::string source = "dbmgr_bench_source_" + suffix, destination = "dbmgr_bench_destination_" + suffix;
      d.sourceConfig = PostgresConfig("dbmgr-pg-source.conf", source);
      d.destinationConfig = PostgresConfig("dbmgr-pg-destination.conf", destination);
      if (!MakePostgresDatabase(source, d.sourceConfig) || !MakePostgresDatabase(destination, d.destinationConfig))
         return d;
      db_handle_t *db = ConnectPostgres(source);
      bool seeded = (db != nullptr) && SeedTarget(db, true) &&
                    Exec(db, "INSERT INTO idata_1001 SELECT i % " + std::to_string(ITEMS) + " + 1, 1700000000000 + (i / " +
                                 std::to_string(ITEMS) + ") * 1000, (i % 997)::text || '.25', (i % 997)::text || '.25' FROM " +
                                 "generate_series(0," + std::to_string(Rows() - 1) + ") i");
      DBDisconnect(db);
      d.ready = seeded;
      return d;
   }();
   return databases;
}

void Export(benchmark::State &state)
{
   const SQLiteSource &source = SQLiteSourceDatabase();
   if (!source.ready)
   {
      state.SkipWithError("the SQLite source could not be made");
      return;
   }
   for (auto _ : state)
   {
      state.PauseTiming();
      std::string file = SQLiteFile("dbmgr-export.db");
      unlink(file.c_str());
      state.ResumeTiming();
      if (!RunTool({ToolPath(), "-q", "-c", source.config, "export", file}))
         state.SkipWithError("export failed");
   }
}

void RawSQLiteInserts(benchmark::State &state)
{
   for (auto _ : state)
   {
      state.PauseTiming();
      std::string file = SQLiteFile("dbmgr-raw.db");
      unlink(file.c_str());
      state.ResumeTiming();
      sqlite3 *db = nullptr;
      sqlite3_open(file.c_str(), &db);
      bool ok = sqlite3_exec(db,
                             "CREATE TABLE idata_1001 (item_id integer not null,idata_timestamp bigint not null,idata_value varchar(255) "
                             "null,raw_value varchar(255) null,PRIMARY KEY(item_id,idata_timestamp));BEGIN",
                             nullptr, nullptr, nullptr) == SQLITE_OK;
      for (long long i = 0; ok && i < Rows(); i++)
      {
         std::string value = RowValue(i);
         std::string sql = "INSERT INTO idata_1001 VALUES (" + std::to_string(RowItem(i)) + "," + std::to_string(RowTimestamp(i)) + ",'" +
                           value + "','" + value + "')";
         ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
      }
      ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
      sqlite3_close(db);
      if (!ok)
         state.SkipWithError("raw inserts failed");
   }
}

void Migration(benchmark::State &state)
{
   if (PostgresMissing(state))
      return;
   const PostgresDatabases &databases = PostgresMigrationDatabases();
   if (!databases.ready)
   {
      state.SkipWithError("the PostgreSQL databases could not be made");
      return;
   }
   for (auto _ : state)
   {
      if (!RunTool({ToolPath(), "-q", "-f", "-j", "1", "-c", databases.destinationConfig, "migrate", databases.sourceConfig}))
         state.SkipWithError("migration failed");
   }
}

void RawPostgresInserts(benchmark::State &state)
{
   if (PostgresMissing(state))
      return;
   PGconn *conn = RawConnection();
   if (!RunRawPostgres(conn, "DROP TABLE IF EXISTS dbmgr_bench_raw") ||
       !RunRawPostgres(conn, "CREATE TABLE dbmgr_bench_raw (item_id integer not null,idata_timestamp bigint not null,idata_value varchar(255) null,"
                    "raw_value varchar(255) null,PRIMARY KEY(item_id,idata_timestamp))"))
   {
      state.SkipWithError("the raw table could not be made");
      return;
   }
   PGresult *prepared = PQprepare(conn, "dbmgr_bench_insert", "INSERT INTO dbmgr_bench_raw VALUES ($1,$2,$3,$4)", 4, nullptr);
   PQclear(prepared);
   for (auto _ : state)
   {
      state.PauseTiming();
      RunRawPostgres(conn, "TRUNCATE dbmgr_bench_raw");
      state.ResumeTiming();
      bool ok = RunRawPostgres(conn, "BEGIN");
      for (long long i = 0; ok && i < Rows(); i++)
      {
         std::string item = std::to_string(RowItem(i)), timestamp = std::to_string(RowTimestamp(i)), value = RowValue(i);
         const char *values[] = {item.c_str(), timestamp.c_str(), value.c_str(), value.c_str()};
         PGresult *result = PQexecPrepared(conn, "dbmgr_bench_insert", 4, values, nullptr, nullptr, 0);
         ok = PQresultStatus(result) == PGRES_COMMAND_OK;
         PQclear(result);
         if (ok && (i + 1) % RAW_TRANSACTION_SIZE == 0)
            ok = RunRawPostgres(conn, "COMMIT") && RunRawPostgres(conn, "BEGIN");
      }
      ok = ok && RunRawPostgres(conn, "COMMIT");
      if (!ok)
         state.SkipWithError("raw inserts failed");
   }
}

long long StepRows()
{
   static long long rows = []
   {
      const char *given = getenv("ORVANE_BENCH_DBMGR_STEP_ROWS");
      return (given != nullptr) ? atoll(given) : 10000000LL;
   }();
   return rows;
}

// The numbers 0 to count - 1 as the rows of a column i, for a FROM clause of the engine.
std::string NumberSeries(bool postgres, long long count)
{
   std::string last = std::to_string(count - 1);
   return postgres ? "generate_series(0," + last + ") i"
                   : "(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + last + ") SELECT i FROM n)";
}

// The rows of the single table in seconds, as a database at 60.7 holds them (at 30.86 the node's id comes first): each item's in
// a run, in key order, so that the tables fill by appending.
std::string StepRowsInsert(bool postgres, bool withNodeId)
{
   std::string perItem = std::to_string(std::max(1LL, StepRows() / ITEMS));
   return std::string("INSERT INTO idata SELECT ") + (withNodeId ? "1, " : "") + "i / " + perItem + " + 1, 1700000000 + i % " + perItem + ", (i % 997) || '.25', NULL FROM " +
          NumberSeries(postgres, StepRows());
}

// The script in one call of sqlite3_exec on the file; false when it failed.
bool RunSQLiteScript(const std::string &file, const std::string &script)
{
   sqlite3 *db = nullptr;
   bool ok = (sqlite3_open(file.c_str(), &db) == SQLITE_OK) && (sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK);
   sqlite3_close(db);
   return ok;
}

// A copy of the file under the name, made for one run.
std::string CopyOfSQLiteFile(const std::string &source, const char *name)
{
   std::string copy = SQLiteFile(name);
   std::ifstream in(source, std::ios::binary);
   std::ofstream(copy, std::ios::binary | std::ios::trunc) << in.rdbuf();
   return copy;
}

// A clone of the database made for one run, or empty when it could not be made.
std::string CloneOfPostgresDatabase(const std::string &source)
{
   std::string clone = source + "_run";
   RunRawPostgres(RawConnection(), "DROP DATABASE IF EXISTS " + clone);
   return RunRawPostgres(RawConnection(), "CREATE DATABASE " + clone + " TEMPLATE " + source) ? clone : std::string();
}

const char *const AT_60_7 = "UPDATE metadata SET var_value='60' WHERE var_name='SchemaVersionMajor';"
                            "UPDATE metadata SET var_value='7' WHERE var_name='SchemaVersionMinor'";

// The database at 60.7 that each run copies: made by the creation script and filled by sqlite3 itself.
const std::string &StepSQLiteSource()
{
   static std::string file = []
   {
      std::string path = SQLiteFile("dbmgr-step-source.db");
      unlink(path.c_str());
      if (!InitDatabase(SQLiteConfig("dbmgr-step-source.conf", path), "sqlite"))
         return std::string();
      return RunSQLiteScript(path, std::string("BEGIN;") + AT_60_7 + ";" + StepRowsInsert(false, false) + ";COMMIT") ? path : std::string();
   }();
   return file;
}

// The step itself, in a transaction as the dispatcher gives it, on the tool's one connection.
bool RunStep(db_handle_t *db, int syntax, bool (*step)())
{
   g_dbHandle = db;
   g_dbSyntax = syntax;
   bool ok = (db != nullptr) && DBBegin(db) && step() && DBCommit(db);
   if (db != nullptr)
      DBDisconnect(db);
   g_dbHandle = nullptr;
   return ok;
}

// Each run on a copy of the database before the step, made untimed; the work gives false when it failed.
void RunOnCopies(benchmark::State &state, const std::string &source, const std::function<std::string()> &copy,
                 const std::function<bool(const std::string &)> &work)
{
   if (source.empty())
   {
      state.SkipWithError("the database before the step could not be made");
      return;
   }
   for (auto _ : state)
   {
      state.PauseTiming();
      std::string database = copy();
      state.ResumeTiming();
      if (database.empty() || !work(database))
         state.SkipWithError("the work failed");
   }
}

// The step on copies of the SQLite file, each made under the name.
void StepOnSQLiteCopies(benchmark::State &state, const std::string &source, const char *copyName, bool (*step)())
{
   RunOnCopies(
       state, source, [&source, copyName] { return CopyOfSQLiteFile(source, copyName); },
       [step](const std::string &file) { return RunStep(ConnectSQLite(file), DB_SYNTAX_SQLITE, step); });
}

// The sqlite3 script on copies of the SQLite file, each made under the name.
void ScriptOnSQLiteCopies(benchmark::State &state, const std::string &source, const char *copyName, const char *script)
{
   RunOnCopies(
       state, source, [&source, copyName] { return CopyOfSQLiteFile(source, copyName); },
       [script](const std::string &file) { return RunSQLiteScript(file, script); });
}

// The step on clones of the PostgreSQL database.
void StepOnPostgresClones(benchmark::State &state, const std::string &source, bool (*step)())
{
   if (PostgresMissing(state))
      return;
   RunOnCopies(
       state, source, [&source] { return CloneOfPostgresDatabase(source); },
       [step](const std::string &clone) { return RunStep(ConnectPostgres(clone), DB_SYNTAX_PGSQL, step); });
}

// The statements through psql on clones of the PostgreSQL database; psql runs the first one once untimed before the others.
void PsqlOnPostgresClones(benchmark::State &state, const std::string &source, const std::vector<std::string> &statements)
{
   if (PostgresMissing(state))
      return;
   RunOnCopies(
       state, source, [&source] { return CloneOfPostgresDatabase(source); },
       [&statements](const std::string &clone) { return RunPsql(clone, statements).process > 0; });
}

void StepOnSQLite(benchmark::State &state)
{
   StepOnSQLiteCopies(state, StepSQLiteSource(), "dbmgr-step-run.db", UpgradeFrom60_7To60_8);
}

void DirectOnSQLite(benchmark::State &state)
{
   ScriptOnSQLiteCopies(state, StepSQLiteSource(), "dbmgr-step-run.db",
                        "BEGIN;CREATE TABLE idata_new (item_id integer not null,idata_timestamp bigint not null,idata_value "
                        "varchar(255) null,raw_value varchar(255) null,PRIMARY KEY(item_id,idata_timestamp));"
                        "INSERT INTO idata_new SELECT item_id,idata_timestamp*1000,idata_value,raw_value FROM idata;"
                        "DROP TABLE idata;ALTER TABLE idata_new RENAME TO idata;COMMIT");
}

// The template database at 60.7 on the server: integer times, as before the step; each run clones it.
const std::string &StepPostgresSource()
{
   static std::string name = []
   {
      std::string source = "dbmgr_bench_step_" + std::to_string(getpid());
      if (!MakePostgresDatabase(source, PostgresConfig("dbmgr-pg-step.conf", source)))
         return std::string();
      db_handle_t *db = ConnectPostgres(source);
      bool ok = (db != nullptr) && Exec(db, "UPDATE metadata SET var_value='60' WHERE var_name='SchemaVersionMajor'") &&
                Exec(db, "UPDATE metadata SET var_value='7' WHERE var_name='SchemaVersionMinor'");
      for (const char *table :
           {"ALTER TABLE idata ALTER COLUMN idata_timestamp TYPE integer", "ALTER TABLE tdata ALTER COLUMN tdata_timestamp TYPE integer",
            "ALTER TABLE raw_dci_values ALTER COLUMN last_poll_time TYPE integer",
            "ALTER TABLE raw_dci_values ALTER COLUMN cache_timestamp TYPE integer"})
         ok = ok && Exec(db, table);
      ok = ok && Exec(db, StepRowsInsert(true, false));
      DBDisconnect(db);
      RunRawPostgres(RawConnection(), "VACUUM");
      return ok ? source : std::string();
   }();
   return name;
}

void StepOnPostgres(benchmark::State &state)
{
   StepOnPostgresClones(state, StepPostgresSource(), UpgradeFrom60_7To60_8);
}

// The statements the step sends for the tables, in one transaction.
void DirectOnPostgres(benchmark::State &state)
{
   std::vector<std::string> statements = {"SELECT 1", "BEGIN"};
   for (const wchar_t *function : g_timeConversionFunctions)
   {
      char *text = String(function).getUTF8String();
      statements.push_back(std::string(text, strlen(text) - 1)); // psql ends each statement itself
      MemFree(text);
   }
   for (const char *statement :
        {"ALTER TABLE raw_dci_values ALTER COLUMN last_poll_time TYPE bigint",
         "ALTER TABLE raw_dci_values ALTER COLUMN cache_timestamp TYPE bigint",
         "UPDATE raw_dci_values SET last_poll_time = last_poll_time * 1000, cache_timestamp = CASE WHEN cache_timestamp > 1 THEN "
         "cache_timestamp * 1000 ELSE cache_timestamp END",
         "ALTER TABLE idata DROP CONSTRAINT idata_pkey", "ALTER TABLE tdata DROP CONSTRAINT tdata_pkey",
         "ALTER TABLE idata ALTER COLUMN idata_timestamp TYPE bigint", "ALTER TABLE tdata ALTER COLUMN tdata_timestamp TYPE bigint",
         "UPDATE idata SET idata_timestamp = idata_timestamp * 1000", "UPDATE tdata SET tdata_timestamp = tdata_timestamp * 1000",
         "ALTER TABLE idata ADD PRIMARY KEY (item_id,idata_timestamp)", "ALTER TABLE tdata ADD PRIMARY KEY (item_id,tdata_timestamp)",
         "COMMIT"})
      statements.push_back(statement);
   PsqlOnPostgresClones(state, StepPostgresSource(), statements);
}

// The shared tables of a database at 30.86, as 30.59 -> 30.60 creates them, with one node's rows.
const char *const SINGLE_TABLES_AT_30_86 =
    "CREATE TABLE metadata (var_name varchar(63) not null, var_value varchar(255) null, PRIMARY KEY(var_name));"
    "INSERT INTO metadata VALUES ('SchemaVersionMajor','30');INSERT INTO metadata VALUES ('SchemaVersionMinor','86');"
    "CREATE TABLE idata (node_id integer not null, item_id integer not null, idata_timestamp integer not null, idata_value varchar(255) null, "
    "raw_value varchar(255) null, PRIMARY KEY(node_id,item_id,idata_timestamp));"
    "CREATE TABLE tdata (node_id integer not null, item_id integer not null, tdata_timestamp integer not null, tdata_value text null, "
    "PRIMARY KEY(node_id,item_id,tdata_timestamp));";

const std::string &SingleTableSQLiteSource()
{
   static std::string file = []
   {
      std::string path = SQLiteFile("dbmgr-30-86-source.db");
      return RunSQLiteScript(path, std::string(SINGLE_TABLES_AT_30_86) + "BEGIN;" + StepRowsInsert(false, true) + ";COMMIT") ? path
                                                                                                                       : std::string();
   }();
   return file;
}

void SingleTableStepOnSQLite(benchmark::State &state)
{
   StepOnSQLiteCopies(state, SingleTableSQLiteSource(), "dbmgr-30-86-run.db", UpgradeFrom30_86To30_87);
}

void SingleTableRebuildOnSQLite(benchmark::State &state)
{
   ScriptOnSQLiteCopies(state, SingleTableSQLiteSource(), "dbmgr-30-86-run.db",
                        "BEGIN;CREATE TABLE idata_new (item_id integer not null, idata_timestamp integer not null, "
                        "idata_value varchar(255) null, raw_value varchar(255) null, PRIMARY KEY(item_id,idata_timestamp));"
                        "INSERT INTO idata_new SELECT item_id,idata_timestamp,idata_value,raw_value FROM idata;"
                        "DROP TABLE idata;ALTER TABLE idata_new RENAME TO idata;"
                        "CREATE TABLE tdata_new (item_id integer not null, tdata_timestamp integer not null, tdata_value "
                        "text null, PRIMARY KEY(item_id,tdata_timestamp));"
                        "INSERT INTO tdata_new SELECT item_id,tdata_timestamp,tdata_value FROM tdata;"
                        "DROP TABLE tdata;ALTER TABLE tdata_new RENAME TO tdata;COMMIT");
}

const std::string &SingleTablePostgresSource()
{
   static std::string name = []
   {
      std::string source = "dbmgr_bench_30_86_" + std::to_string(getpid());
      RunRawPostgres(RawConnection(), "DROP DATABASE IF EXISTS " + source);
      if (!RunRawPostgres(RawConnection(), "CREATE DATABASE " + source))
         return std::string();
      PGconn *conn = ConnectRawPostgresTo(source);
      bool ok = RunRawPostgres(conn, SINGLE_TABLES_AT_30_86) && RunRawPostgres(conn, StepRowsInsert(true, true)) &&
                RunRawPostgres(conn, "VACUUM ANALYZE idata");
      PQfinish(conn);
      return ok ? source : std::string();
   }();
   return name;
}

void SingleTableStepOnPostgres(benchmark::State &state)
{
   StepOnPostgresClones(state, SingleTablePostgresSource(), UpgradeFrom30_86To30_87);
}

void SingleTableAltersOnPostgres(benchmark::State &state)
{
   PsqlOnPostgresClones(state, SingleTablePostgresSource(),
                        {
                            "SELECT 1",
                            "BEGIN",
                            "ALTER TABLE idata DROP CONSTRAINT idata_pkey",
                            "ALTER TABLE idata DROP COLUMN node_id",
                            "ALTER TABLE idata ADD PRIMARY KEY (item_id,idata_timestamp)",
                            "ALTER TABLE tdata DROP CONSTRAINT tdata_pkey",
                            "ALTER TABLE tdata DROP COLUMN node_id",
                            "ALTER TABLE tdata ADD PRIMARY KEY (item_id,tdata_timestamp)",
                            "COMMIT",
                        });
}

// Group g (1 to 200) in the old form is -2147483648 + g; the rows spread the groups over 10,000 objects.
std::string SnapshotSeed(bool postgres)
{
   std::string groups = std::to_string(SNAPSHOT_GROUPS);
   return "INSERT INTO object_access_snapshot (user_id,object_id,access_rights) SELECT -2147483648 + i % " + groups + " + 1, i / " +
          groups + ", 1 FROM " + NumberSeries(postgres, SNAPSHOT_ROWS);
}

struct SnapshotDatabase
{
   std::string file;     // SQLite
   std::string database; // PostgreSQL
   bool ready = false;
};

const SnapshotDatabase &SQLiteSnapshot()
{
   static SnapshotDatabase snapshot = [] {
      SnapshotDatabase s;
      s.file = SQLiteFile("dbmgr-snapshot.db");
      unlink(s.file.c_str());
      std::string config = SQLiteConfig("dbmgr-snapshot.conf", s.file);
      if (!InitDatabase(config, "sqlite"))
         return s;
      s.ready = RunSQLiteScript(s.file, "BEGIN;" + SnapshotSeed(false) + ";COMMIT");
      return s;
   }();
   return snapshot;
}

const SnapshotDatabase &PostgresSnapshot()
{
   static SnapshotDatabase snapshot = [] {
      SnapshotDatabase s;
      s.database = "dbmgr_bench_snapshot_" + std::to_string(getpid());
      s.ready = MakePostgresDatabase(s.database, PostgresConfig("dbmgr-pg-snapshot.conf", s.database));
      if (!s.ready)
         return s;
      PGconn *conn = ConnectRawPostgresTo(s.database);
      s.ready = RunRawPostgres(conn, SnapshotSeed(true)) && RunRawPostgres(conn, "VACUUM ANALYZE object_access_snapshot");
      PQfinish(conn);
      return s;
   }();
   return snapshot;
}

db_handle_t *ConnectSnapshot(bool postgres, const SnapshotDatabase &snapshot)
{
   return postgres ? ConnectPostgres(snapshot.database) : ConnectSQLite(snapshot.file);
}

// The peer's command line, made once the database is there; none for the tool's own routine.
using PeerCommand = std::function<std::vector<std::string>(const SnapshotDatabase &)>;

// One timed run: the old form put back untimed, then the conversion through
// the tool's routine or the peer's command line.
void GroupIdConversion(benchmark::State &state, bool postgres, const PeerCommand &peer)
{
   if (postgres && PostgresMissing(state))
      return;
   const SnapshotDatabase &snapshot = postgres ? PostgresSnapshot() : SQLiteSnapshot();
   if (!snapshot.ready)
   {
      state.SkipWithError("the snapshot database could not be made");
      return;
   }
   std::vector<std::string> command = peer ? peer(snapshot) : std::vector<std::string>{};
   for (auto _ : state)
   {
      state.PauseTiming();
      g_dbHandle = ConnectSnapshot(postgres, snapshot);
      g_dbSyntax = postgres ? DB_SYNTAX_PGSQL : DB_SYNTAX_SQLITE;
      bool ready = (g_dbHandle != nullptr) && Exec(g_dbHandle, BACK_TO_OLD_FORM);
      if (ready && !command.empty())
      {
         DBDisconnect(g_dbHandle);
         g_dbHandle = nullptr;
      }
      state.ResumeTiming();
      bool converted = ready && (command.empty() ? ConvertGroupIdColumn(L"object_access_snapshot", L"user_id") : RunTool(command));
      state.PauseTiming();
      if (g_dbHandle != nullptr)
         DBDisconnect(g_dbHandle);
      g_dbHandle = nullptr;
      state.ResumeTiming();
      if (!converted)
         state.SkipWithError("the conversion failed");
   }
}

void ConvertOnSQLite(benchmark::State &state)
{
   GroupIdConversion(state, false, nullptr);
}

void SQLiteShellUpdate(benchmark::State &state)
{
   GroupIdConversion(state, false, [](const SnapshotDatabase &snapshot) { return std::vector<std::string>{"sqlite3", snapshot.file, SET_BASED_UPDATE}; });
}

void ConvertOnPostgres(benchmark::State &state)
{
   GroupIdConversion(state, true, nullptr);
}

void PsqlUpdate(benchmark::State &state)
{
   GroupIdConversion(state, true, [](const SnapshotDatabase &snapshot) {
      const PostgresServer &s = Postgres();
      return std::vector<std::string>{"psql", "-q", "-v", "ON_ERROR_STOP=1", "-h", s.host, "-p", s.port, "-U", s.user, "-d", snapshot.database,
                                      "-c", SET_BASED_UPDATE};
   });
}

bool s_goalsMet = false;

double Ratio(const MedianTimeReporter &reporter, const char *tool, const char *raw)
{
   double toolTime = reporter.median(tool), rawTime = reporter.median(raw);
   return (toolTime > 0 && rawTime > 0) ? rawTime / toolTime : 0;
}

void PrintFigures(const MedianTimeReporter &reporter)
{
   double rows = static_cast<double>(Rows());
   double exportRatio = Ratio(reporter, "DM-1/export", "DM-1/sqlite3-exec");
   double migrationRatio = Ratio(reporter, "DM-2/migrate-j1", "DM-2/libpq-prepared");
   auto rate = [&](const char *name) { return (reporter.median(name) > 0) ? rows / (reporter.median(name) / 1000) : 0; };
   printf("\nDM-1: export of %.0f rows to SQLite: %.0f rows/s; sqlite3_exec text inserts: %.0f rows/s; ratio %.3f (goal at least %.1f: %s)\n",
          rows, rate("DM-1/export"), rate("DM-1/sqlite3-exec"), exportRatio, EXPORT_GOAL, (exportRatio >= EXPORT_GOAL) ? "met" : "MISSED");
   printf("DM-2: migration of %.0f rows PostgreSQL to PostgreSQL (-j 1): %.0f rows/s; libpq prepared inserts: %.0f rows/s; ratio %.3f (goal at "
          "least %.1f: %s)\n",
          rows, rate("DM-2/migrate-j1"), rate("DM-2/libpq-prepared"), migrationRatio, MIGRATION_GOAL,
          (migrationRatio >= MIGRATION_GOAL) ? "met" : "MISSED");
   double stepRows = static_cast<double>(StepRows());
   bool stepGoals = true;
   for (const auto &[label, step, direct, peer] : {std::tuple<const char *, const char *, const char *, const char *>{
                                                       "DM-60.7-sqlite", "DM-60.7-sqlite/step", "DM-60.7-sqlite/sqlite3", "sqlite3"},
                                                   {"DM-60.7-pgsql", "DM-60.7-pgsql/step", "DM-60.7-pgsql/psql", "psql"},
                                                   {"DM-30.86-sqlite", "DM-30.86-sqlite/step", "DM-30.86-sqlite/sqlite3", "sqlite3"},
                                                   {"DM-30.86-pgsql", "DM-30.86-pgsql/step", "DM-30.86-pgsql/psql", "psql"}})
   {
      double stepTime = reporter.median(step), directTime = reporter.median(direct);
      double times = (stepTime > 0 && directTime > 0) ? stepTime / directTime : 0;
      bool met = (times > 0) && (times <= STEP_GOAL);
      stepGoals = stepGoals && met;
      printf("%s: the upgrade step on %.0f rows: %.0f ms; %s doing the same work: %.0f ms; %.2f times (goal at most %.1f: %s)\n", label,
             stepRows, stepTime, peer, directTime, times, STEP_GOAL, met ? "met" : "MISSED");
   }
   double sqliteTimes = Ratio(reporter, "DM-3/sqlite3-update", "DM-3/convert-sqlite");
   double postgresTimes = Ratio(reporter, "DM-3/psql-update", "DM-3/convert-pgsql");
   for (const auto &[engine, times] : {std::pair<const char *, double>{"SQLite", sqliteTimes}, {"PostgreSQL", postgresTimes}})
      printf("DM-3: group identifiers of %lld rows in %d groups on %s: %.2f times the set-based UPDATE (goal at most %.1f: %s)\n",
             SNAPSHOT_ROWS, SNAPSHOT_GROUPS, engine, times, CONVERSION_GOAL, (times > 0 && times <= CONVERSION_GOAL) ? "met" : "MISSED");
   s_goalsMet = exportRatio >= EXPORT_GOAL && migrationRatio >= MIGRATION_GOAL && stepGoals && sqliteTimes > 0 && sqliteTimes <= CONVERSION_GOAL &&
                postgresTimes > 0 && postgresTimes <= CONVERSION_GOAL;
}
} // namespace

int main(int argc, char **argv)
{
   ovlog_set_debug_level(0);
   int result = RunMedianCases(argc, argv,
                               {{"DM-1/export", Export},
                                {"DM-1/sqlite3-exec", RawSQLiteInserts},
                                {"DM-2/migrate-j1", Migration},
                                {"DM-2/libpq-prepared", RawPostgresInserts},
                                {"DM-60.7-sqlite/step", StepOnSQLite},
                                {"DM-60.7-sqlite/sqlite3", DirectOnSQLite},
                                {"DM-60.7-pgsql/step", StepOnPostgres},
                                {"DM-60.7-pgsql/psql", DirectOnPostgres},
                                {"DM-30.86-sqlite/step", SingleTableStepOnSQLite},
                                {"DM-30.86-sqlite/sqlite3", SingleTableRebuildOnSQLite},
                                {"DM-30.86-pgsql/step", SingleTableStepOnPostgres},
                                {"DM-30.86-pgsql/psql", SingleTableAltersOnPostgres},
                                {"DM-3/convert-sqlite", ConvertOnSQLite},
                                {"DM-3/sqlite3-update", SQLiteShellUpdate},
                                {"DM-3/convert-pgsql", ConvertOnPostgres},
                                {"DM-3/psql-update", PsqlUpdate}},
                               1, REPETITIONS, PrintFigures);
   return (result == 0 && s_goalsMet) ? 0 : 1;
}
