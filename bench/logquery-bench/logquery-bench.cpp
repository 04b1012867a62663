// LQ-1: a filtered page of 200 audit log rows out of 1,000,000, as a
// client's log query makes it: the handle's query (the log's highest record
// id, then the filtered, ordered SELECT under its 1,000-row limit, read into
// a buffered result) and the first page as a table; on a SQLite file and on
// PostgreSQL, beside the same SELECT text (its values written in) run by the
// sqlite3 and psql commands, whose output is read the same way. Five runs
// alternate between the sides; the figures are their medians. The goal is
// at least 0.5 of the commands' rate. LQ-2 (deep-paging.cpp) follows on
// PostgreSQL; -c names the one case to run.
//   logquery-bench [-r runs] [-n pages per run] [-c lq1|lq2]
#include "bench-core-main.h"
#include "bench-server-tables.h"
#include "deep-paging.h"
#include "tunnel-bench/median.h"

#include <ovcore-config-tools-logs.h>
#include <ovcore-kernel-configvars.h>

#include <ovcmdline.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovprocexec.h>
#include <ovtable.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int ROWS = 1000000;
constexpr int64_t FIRST_TIMESTAMP = 1767225600;
constexpr double GOAL = 0.5;

using Clock = std::chrono::steady_clock;

// Rows of three subsystems, one a second; the filter takes the "SYSCFG"
// rows of a window of 400,000 seconds, newest first.
bool SeedAuditLog(db_handle_t *hdb)
{
   String insert = String::format(
       L"WITH RECURSIVE m(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM m WHERE n<%d) "
       L"INSERT INTO audit_log (record_id,timestamp,subsystem,success,user_id,workstation,session_id,object_id,message) "
       L"SELECT n,%lld+n,CASE n%%3 WHEN 0 THEN 'SYSCFG' WHEN 1 THEN 'OBJECTS' ELSE 'SECURITY' END,1,n%%50,'10.0.0.1',n%%20,n%%1000,"
       L"'Object changed, record ' || CAST(n AS varchar(12)) FROM m",
       ROWS, static_cast<long long>(FIRST_TIMESTAMP));
   return DBQuery(hdb, insert) && ((g_dbSyntax != DB_SYNTAX_PGSQL) || DBQuery(hdb, L"ANALYZE audit_log"));
}

void FillFilter(OVCPMessage *msg)
{
   msg->setField(VID_NUM_FILTERS, static_cast<int32_t>(2));
   msg->setField(VID_LIST_BASE, L"timestamp");
   msg->setField(VID_LIST_BASE + 1, static_cast<uint16_t>(1));
   msg->setField(VID_LIST_BASE + 2, static_cast<int64_t>(FIRST_TIMESTAMP + 500000));
   msg->setField(VID_LIST_BASE + 3, static_cast<int64_t>(FIRST_TIMESTAMP + 900000));
   msg->setField(VID_LIST_BASE + 4, false);
   msg->setField(VID_LIST_BASE + 5, L"subsystem");
   msg->setField(VID_LIST_BASE + 6, static_cast<uint16_t>(3));
   msg->setField(VID_LIST_BASE + 7, L"SYSCFG");
   msg->setField(VID_LIST_BASE + 8, false);
   msg->setField(VID_NUM_ORDERING_COLUMNS, static_cast<int32_t>(1));
   msg->setField(VID_LIST_BASE_4, L"timestamp");
   msg->setField(VID_LIST_BASE_4 + 1, static_cast<uint16_t>(1));
}

struct LogDatabase
{
   const char *name;
   BenchDatabase db;
   std::string file; // SQLite only
   bool seeded = false;
};

bool StartPool(const BenchDatabase &db)
{
   if (!DBConnectionPoolStartup(db.driver, db.server, db.database, db.login, nullptr, db.schema, 1, 4, 60, 3600))
      return false;
   g_dbSyntax = db.syntax;
   LoadConfigCache();
   return true;
}

// Pages per second through the log handle; the SELECT text of the last
// page, its values written in, goes to sql.
double HandleRate(int pages, std::string *sql)
{
   const OVCORE_LOG *log = FindLogDefinition(L"AuditLog");
   OVCPMessage request;
   FillFilter(&request);
   Clock::time_point start = Clock::now();
   for (int i = 0; i < pages; i++)
   {
      LogHandle handle(log);
      int64_t rows;
      if (!handle.query(std::make_unique<LogFilter>(request, handle), &rows, 0) || (rows != 1000))
      {
         fprintf(stderr, "logquery-bench: the query failed or found %lld rows\n", static_cast<long long>(rows));
         return 0;
      }
      std::unique_ptr<Table> table(handle.getData(0, 200, false, 0));
      if ((table == nullptr) || (table->getNumRows() != 200))
         return 0;
   }
   double rate = pages / std::chrono::duration<double>(Clock::now() - start).count();

   LogHandle handle(log);
   LogFilter filter(request, handle);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   LogQueryValues literals(hdb);
   db_result_t *max = DBSelect(hdb, L"SELECT coalesce(max(record_id),0) FROM audit_log");
   int64_t maxRecordId = (max != nullptr) ? DBGetFieldInt64(max, 0, 0) : 0;
   if (max != nullptr)
      DBFreeResult(max);
   char *text = handle.buildQuerySql(filter, maxRecordId, 0, &literals).getUTF8String();
   DBConnectionPoolReleaseConnection(hdb);
   *sql = text;
   MemFree(text);
   return rate;
}

// Pages per second of the command's run of the text, its output read whole.
double CommandRate(int pages, const StringList &arguments)
{
   String command = BuildListFormCommand(arguments);
   Clock::time_point start = Clock::now();
   for (int i = 0; i < pages; i++)
   {
      OutputCapturingProcessExecutor executor(command, false);
      if (!executor.execute() || !executor.waitForCompletion(60000) || (executor.getExitCode() != 0) || (executor.getOutputSize() == 0))
      {
         fprintf(stderr, "logquery-bench: %ls failed\n", arguments.get(0));
         return 0;
      }
   }
   return pages / std::chrono::duration<double>(Clock::now() - start).count();
}

StringList CommandFor(const LogDatabase &ldb, const std::string &sql)
{
   StringList arguments;
   if (ldb.db.syntax == DB_SYNTAX_SQLITE)
   {
      arguments.add(L"sqlite3");
      arguments.add(String(ldb.file.c_str()));
      arguments.add(String(sql.c_str()));
      return arguments;
   }
   const PostgresServer &s = Postgres();
   for (const char *word : {"psql", "-X", "-q", "-A", "-t", "-h"})
      arguments.add(String(word));
   arguments.add(String(s.host.c_str()));
   arguments.add(L"-p");
   arguments.add(String(s.port.c_str()));
   arguments.add(L"-U");
   arguments.add(String(s.user.c_str()));
   arguments.add(L"-d");
   arguments.add(String(s.database.c_str()));
   arguments.add(L"-c");
   arguments.add(String(("SET search_path TO " + PostgresSchema() + "; " + sql).c_str()));
   return arguments;
}

// LQ-1; the number of runs that failed, or 1 when a database cannot be made.
int RunAuditPages(int runs, int pages)
{
   std::vector<LogDatabase> databases;
   std::string file = SQLiteFile("logquery.db");
   databases.push_back({"SQLite", SQLiteDatabase(file), file});
   if (Postgres().available())
      databases.push_back({"PostgreSQL", PostgresDatabase(), std::string()});
   else
      fprintf(stderr, "logquery-bench: no PostgreSQL server, SQLite only\n");
   for (LogDatabase &ldb : databases)
   {
      bool created = (ldb.db.syntax == DB_SYNTAX_SQLITE) ? CreateTables(ldb.db) : CreatePostgresTables();
      if (created && StartPool(ldb.db))
      {
         db_handle_t *hdb = DBConnectionPoolAcquireConnection();
         ldb.seeded = SeedAuditLog(hdb);
         DBConnectionPoolReleaseConnection(hdb);
         DBConnectionPoolShutdown();
      }
      if (!ldb.seeded)
      {
         fprintf(stderr, "logquery-bench: the %s database cannot be made\n", ldb.name);
         RemoveSQLiteFiles(file);
         return 1;
      }
   }

   int failures = 0;
   for (LogDatabase &ldb : databases)
   {
      std::vector<double> handleRates, commandRates;
      for (int run = 0; run < runs; run++)
      {
         std::string sql;
         if (!StartPool(ldb.db))
            return failures + 1;
         handleRates.push_back(HandleRate(pages, &sql));
         DBConnectionPoolShutdown();
         commandRates.push_back(CommandRate(pages, CommandFor(ldb, sql)));
         printf("%s run %d: %.1f pages/s through the handle, %.1f through the command\n", ldb.name, run + 1, handleRates.back(),
                commandRates.back());
         if ((handleRates.back() == 0) || (commandRates.back() == 0))
            failures++;
      }
      double rate = Median(handleRates), reference = Median(commandRates);
      double ratio = (reference > 0) ? rate / reference : 0;
      printf("LQ-1 %s: page of 200 of %d audit rows: %.1f pages/s; %s %.1f pages/s; ratio %.2f (goal >= %.1f) %s\n", ldb.name, ROWS, rate,
             (ldb.db.syntax == DB_SYNTAX_SQLITE) ? "sqlite3" : "psql", reference, ratio, GOAL, (ratio >= GOAL) ? "met" : "missed");
   }
   RemoveSQLiteFiles(file);
   return failures;
}
} // namespace

int BenchMain(int argc, char **argv)
{
   int runs = 5;
   int pages = 20;
   std::string only;
   for (int c; (c = getopt(argc, argv, "r:n:c:")) != -1;)
   {
      if (c == 'r')
         runs = atoi(optarg);
      else if (c == 'n')
         pages = atoi(optarg);
      else if (c == 'c')
         only = optarg;
      else
         return 1;
   }
   int failures = 0;
   if (only != "lq2")
      failures += RunAuditPages(runs, pages);
   if ((only != "lq1") && Postgres().available() && !RunDeepPaging(runs))
   {
      fprintf(stderr, "logquery-bench: LQ-2 failed\n");
      failures++;
   }
   return (failures == 0) ? 0 : 1;
}
