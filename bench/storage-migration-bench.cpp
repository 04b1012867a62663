// Rows per second that the storage-class migration copies from one class
// table to another (batches of "DBWriter.MaxRecordsPerTransaction" rows,
// each committed with the task's progress) beside the database's own copy
// of the same rows in one statement, INSERT ... SELECT ... ON CONFLICT DO
// NOTHING, in the same run on the same PostgreSQL, whose plain class tables
// and time stamp functions stand in for the TimescaleDB schema. Goal: at
// least 0.3 of the single statement's rate. ORVANE_BENCH_MIGRATION_ROWS
// sets the rows (10,000,000 by default).
//
// PostgreSQL: ORVANE_BENCH_PG_ENV names an env file of scripts/pg-test-server.sh;
// without it the bench starts its own server with that script and stops it
// at the end.
#include "bench-core-database.h"
#include "bench-core-main.h"
#include "bench-median-reporter.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-dc-services.h>
#include <ovdb.h>
#include <ovlog.h>

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace
{
constexpr double RATIO_GOAL = 0.3;
constexpr int REPETITIONS = 5;
const char COPY_STATEMENT[] = "INSERT INTO idata_sc_other SELECT item_id, idata_timestamp, idata_value, raw_value FROM idata_sc_30 "
                              "WHERE item_id=1 ON CONFLICT DO NOTHING";

long long Rows()
{
   const char *given = getenv("ORVANE_BENCH_MIGRATION_ROWS");
   return (given != nullptr) ? atoll(given) : 10000000LL;
}

PGconn *RawConnection()
{
   static PGconn *conn = [] {
      PGconn *c = ConnectRawPostgres();
      RunRawPostgres(c, "SET search_path TO " + PostgresSchema());
      return c;
   }();
   return conn;
}

// The stand-in's functions, the source class table with the rows of item 1
// and an empty destination; once per run.
bool PrepareStandIn()
{
   static bool prepared = [] {
      if (!StartCoreDatabase(PostgresDatabase()))
         return false;
      g_dbSyntax = DB_SYNTAX_TSDB;
      PGconn *conn = RawConnection();
      return RunRawPostgres(conn, "CREATE FUNCTION ms_to_timestamptz(ms bigint) RETURNS timestamptz AS 'SELECT to_timestamp(ms / 1000.0)' "
                       "LANGUAGE SQL IMMUTABLE") &&
             RunRawPostgres(conn, "CREATE FUNCTION timestamptz_to_ms(t timestamptz) RETURNS bigint AS "
                       "'SELECT round(extract(epoch FROM t) * 1000)::bigint' LANGUAGE SQL IMMUTABLE") &&
             RunRawPostgres(conn, "CREATE TABLE idata_sc_30 (item_id integer NOT NULL, idata_timestamp timestamptz NOT NULL, idata_value varchar(255), "
                       "raw_value varchar(255), PRIMARY KEY(item_id, idata_timestamp))") &&
             RunRawPostgres(conn, "CREATE TABLE idata_sc_other (LIKE idata_sc_30 INCLUDING ALL)") &&
             RunRawPostgres(conn, "INSERT INTO idata_sc_30 SELECT 1, to_timestamp(1700000000 + n), (n * 0.25)::text, (n * 0.25)::text "
                       "FROM generate_series(1, " + std::to_string(Rows()) + ") AS n") &&
             RunRawPostgres(conn, "ANALYZE idata_sc_30");
   }();
   return prepared;
}

bool EmptyDestination(benchmark::State &state)
{
   state.PauseTiming();
   bool ok = RunRawPostgres(RawConnection(), "TRUNCATE idata_sc_other") && RunRawPostgres(RawConnection(), "VACUUM ANALYZE idata_sc_other");
   state.ResumeTiming();
   if (!ok)
      state.SkipWithError("cannot empty the destination");
   return ok;
}

void CheckCopied(benchmark::State &state)
{
   state.PauseTiming();
   PGresult *result = PQexec(RawConnection(), "SELECT count(*) FROM idata_sc_other");
   long long copied = (PQresultStatus(result) == PGRES_TUPLES_OK) ? atoll(PQgetvalue(result, 0, 0)) : -1;
   PQclear(result);
   state.ResumeTiming();
   if (copied != Rows())
      state.SkipWithError("the destination does not hold every row");
}

// Each iteration copies every row of item 1 into the emptied destination.
void RunCopies(benchmark::State &state, const std::function<bool()> &copy)
{
   if (PostgresMissing(state) || !PrepareStandIn())
   {
      state.SkipWithError("no stand-in database");
      return;
   }
   for (auto _ : state)
   {
      if (!EmptyDestination(state))
         return;
      if (!copy())
         state.SkipWithError("the copy failed");
      CheckCopied(state);
   }
}

void Migration(benchmark::State &state)
{
   RunCopies(state, [] {
      QueueStorageClassMigration(1, L'I', DCObjectStorageClass::BELOW_30, DCObjectStorageClass::OTHER);
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      ProcessStorageClassMigrations(hdb);
      DBConnectionPoolReleaseConnection(hdb);
      return true;
   });
}

void InsertSelect(benchmark::State &state)
{
   RunCopies(state, [] { return RunRawPostgres(RawConnection(), COPY_STATEMENT); });
}

bool s_goalMet = false;

void PrintFigures(const MedianTimeReporter &reporter)
{
   double migration = reporter.median("SM-1/migration");
   double statement = reporter.median("SM-1/insert-select");
   double rows = static_cast<double>(Rows());
   double migrationRate = (migration > 0) ? rows / (migration / 1000) : 0;
   double statementRate = (statement > 0) ? rows / (statement / 1000) : 0;
   double ratio = (statementRate > 0) ? migrationRate / statementRate : 0;
   s_goalMet = ratio >= RATIO_GOAL;
   printf("\nSM-1: migration of %.0f rows: %.0f rows/s; INSERT ... SELECT ... ON CONFLICT DO NOTHING: %.0f rows/s; ratio %.3f (goal at least %.1f: %s)\n",
          rows, migrationRate, statementRate, ratio, RATIO_GOAL, s_goalMet ? "met" : "MISSED");
}
} // namespace

int BenchMain(int argc, char **argv)
{
   ovlog_set_debug_level(0);
   int result = RunMedianCases(argc, argv, {{"SM-1/migration", Migration}, {"SM-1/insert-select", InsertSelect}}, 1, REPETITIONS, PrintFigures);
   return (result == 0 && s_goalMet) ? 0 : 1;
}
