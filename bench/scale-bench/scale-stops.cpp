// The stops of the scale benchmark. The statistics of a database are read
// over a connection to the server's maintenance database "postgres": reads
// and the polling for ended connections are transactions of that database,
// not of the one measured.
#include "scale-stops.h"

#include "orvaned-process.h"
#include "scale-databases.h"

#include <libpq-fe.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
// Backends flush their statistics when they end, which is after the
// server's exit: the stop's figures are complete once none is left.
const int BACKENDS_END_SECONDS = 60;

// Running totals of the database, so one reading alone says nothing about a stop; -1 marks a count
// that was not read.
struct DatabaseCounters
{
   long long commits = -1;
   long long rowsWritten = -1;
};

std::string PostgresSettings(const PostgresTarget &target)
{
   return "DBDriver = pgsql\nDBServer = " + target.server + "\nDBName = " + target.database + "\nDBLogin = " + target.login +
          "\nDBPassword = \"\"\n";
}

PGconn *Connect(const PostgresTarget &target, const std::string &database)
{
   // Splits at the last colon: "localhost:5433" gives host localhost and port 5433. Without a
   // colon, substr up to npos keeps the whole text as the host, and libpq takes an empty port as
   // its default.
   size_t colon = target.server.rfind(':');
   std::string host = target.server.substr(0, colon), port = (colon == std::string::npos) ? "" : target.server.substr(colon + 1);
   const char *keywords[] = {"host", "port", "user", "dbname", nullptr};
   const char *values[] = {host.c_str(), port.c_str(), target.login.c_str(), database.c_str(), nullptr};
   PGconn *connection = PQconnectdbParams(keywords, values, 0);
   if (PQstatus(connection) != CONNECTION_OK)
   {
      fprintf(stderr, "no connection to %s on %s: %s\n", database.c_str(), target.server.c_str(), PQerrorMessage(connection));
      PQfinish(connection);
      return nullptr;
   }
   return connection;
}

// The first value of the first row, or -1 when the query failed.
long long QueryNumber(PGconn *connection, const char *query, const std::string &parameter, int column = 0)
{
   const char *values[] = {parameter.c_str()};
   PGresult *result = PQexecParams(connection, query, 1, nullptr, values, nullptr, nullptr, 0);
   // No matching row counts as a failure too. The number is converted before PQclear, which frees
   // the text it is read from.
   long long number = (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1) ? atoll(PQgetvalue(result, 0, column)) : -1;
   if (number == -1)
      fprintf(stderr, "query failed: %s\n", PQerrorMessage(connection));
   PQclear(result);
   return number;
}

DatabaseCounters ReadCounters(PGconn *maintenance, const std::string &database)
{
   static const char *query = "SELECT xact_commit, tup_inserted + tup_updated + tup_deleted FROM pg_stat_database WHERE datname = $1";
   return DatabaseCounters{QueryNumber(maintenance, query, database, 0), QueryNumber(maintenance, query, database, 1)};
}

// Counts every session on the database, not just the stopped server's: another client left
// connected makes this fail after BACKENDS_END_SECONDS. A failed query yields -1, which is not 0,
// so it is asked again until the deadline.
bool WaitForNoBackends(PGconn *maintenance, const std::string &database)
{
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(BACKENDS_END_SECONDS);
   while (QueryNumber(maintenance, "SELECT count(*) FROM pg_stat_activity WHERE datname = $1", database) != 0)
   {
      if (std::chrono::steady_clock::now() > deadline)
         return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
   }
   return true;
}

// False also when the connection fails; MigrateSnapshotInto() then goes on to the database tool
// and prints its output if that fails.
bool HoldsServerTables(const PostgresTarget &target)
{
   PGconn *connection = Connect(target, target.database);
   if (connection == nullptr)
      return false;
   // to_regclass gives NULL for a missing table instead of an error, so the query answers t or f
   // in both cases.
   PGresult *result = PQexec(connection, "SELECT to_regclass('metadata') IS NOT NULL");
   bool holds = PQresultStatus(result) == PGRES_TUPLES_OK && std::string(PQgetvalue(result, 0, 0)) == "t";
   PQclear(result);
   PQfinish(connection);
   return holds;
}

void SendStop(OrvanedProcess &process, StopKind kind)
{
   if (kind == StopKind::Terminate)
      process.sendSignal(SIGTERM);
   else
      process.sendLine("down");
}

// Runs the server on its files until it has settled, then stops it.
bool StartAndStop(const ServerFiles &files, const TestFolder &folder, PGconn *maintenance, const std::string &database, StopKind kind,
                  int settleSeconds, StopFigures *figures)
{
   OrvanedProcess process({"-c", files.config}, folder, ServerEnvironment());
   if (!WaitForFileText(files.log, "Orvane Server started", START_TIMEOUT_SECONDS))
   {
      fprintf(stderr, "server did not start: %s\n", ReadFile(files.log).substr(0, 4000).c_str());
      return false;
   }
   std::this_thread::sleep_for(std::chrono::seconds(settleSeconds));
   // Read after the settling time, so that work done until then stays out of the difference, and
   // before the clock starts, so that the queries are not timed.
   DatabaseCounters before = (maintenance != nullptr) ? ReadCounters(maintenance, database) : DatabaseCounters();
   auto begin = std::chrono::steady_clock::now();
   SendStop(process, kind);
   figures->exitCode = process.waitForExit(START_TIMEOUT_SECONDS);
   figures->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
   // Only -1 is treated as a server that did not stop. Any other code is left in figures for the
   // caller to judge.
   if (figures->exitCode == -1)
   {
      fprintf(stderr, "server did not stop: %s\n", process.output().substr(0, 4000).c_str());
      return false;
   }
   if (maintenance == nullptr)
      return true;
   if (!WaitForNoBackends(maintenance, database))
   {
      fprintf(stderr, "the stopped server's connections to %s did not end\n", database.c_str());
      return false;
   }
   DatabaseCounters after = ReadCounters(maintenance, database);
   figures->commits = after.commits - before.commits;
   figures->rowsWritten = after.rowsWritten - before.rowsWritten;
   return true;
}
} // namespace

const char *StopKindName(StopKind kind)
{
   return (kind == StopKind::Terminate) ? "SIGTERM" : "down";
}

bool ParsePostgresTarget(const std::string &text, PostgresTarget *target)
{
   // For "localhost:5432,bench,admin" first is 14 and second is 20, so the database is the 5
   // characters from 15 and the login starts at 21. Fewer than two commas leave second at npos; a
   // third comma would stay part of the login.
   size_t first = text.find(','), second = (first == std::string::npos) ? first : text.find(',', first + 1);
   if (second == std::string::npos)
      return false;
   *target = PostgresTarget{text.substr(0, first), text.substr(first + 1, second - first - 1), text.substr(second + 1)};
   // By now target has been overwritten, even when an empty part makes the result false.
   return !target->server.empty() && !target->database.empty() && !target->login.empty();
}

bool MigrateSnapshotInto(const std::string &snapshot, const PostgresTarget &target)
{
   // Only the presence of the table is checked: a database filled from another snapshot is kept as
   // it is.
   if (HoldsServerTables(target))
      return true;
   TestFolder folder;
   std::string source = folder.writeFile("source.conf", "[server]\nDBDriver = sqlite\nDBName = " + snapshot + "\n");
   std::string destination = folder.writeFile("destination.conf", "[server]\n" + PostgresSettings(target));
   RunResult init = RunOrvaned({"-q", "-c", destination, "init", "pgsql"}, folder, ServerEnvironment(), OVDBMGR_PATH);
   // A failed init skips the migration and passes its own result on, so the one check below prints
   // the output of whichever step failed.
   RunResult migrate =
       (init.exitCode == 0) ? RunOrvaned({"-q", "-f", "-c", destination, "migrate", source}, folder, ServerEnvironment(), OVDBMGR_PATH) : init;
   if (migrate.exitCode != 0)
   {
      fprintf(stderr, "%s not migrated into %s: %s\n", snapshot.c_str(), target.database.c_str(), migrate.output.substr(0, 4000).c_str());
      return false;
   }
   return true;
}

// On SQLite each call works on its own copy. On PostgreSQL the server runs on the database itself,
// so what one run writes is there for the next, and snapshot is not used.
bool TimedStop(const std::string &snapshot, const PostgresTarget *postgres, StopKind kind, int settleSeconds, StopFigures *figures)
{
   TestFolder folder;
   *figures = StopFigures();
   if (postgres == nullptr)
   {
      std::string copy = folder.path("orvane.db");
      // The server starts only if the copy succeeded. The null connection makes StartAndStop()
      // skip the statistics, so the empty database name is never looked up.
      return CopyDatabase(snapshot, copy) && StartAndStop(WriteServerFiles(folder, copy), folder, nullptr, "", kind, settleSeconds, figures);
   }
   PGconn *maintenance = Connect(*postgres, "postgres");
   if (maintenance == nullptr)
      return false;
   bool stopped = StartAndStop(WriteServerFilesOn(folder, PostgresSettings(*postgres)), folder, maintenance, postgres->database, kind,
                               settleSeconds, figures);
   PQfinish(maintenance);
   return stopped;
}
