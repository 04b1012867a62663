// LQ-2 on a PostgreSQL database of the bench's own, loaded once by COPY from
// generate_series and dropped at the end: 10,000,000 event_log rows, their
// sources spread over 100,000 objects of the object index.
//   first page   a handle's query of "EventLog" ordered by event_id
//                descending (the highest id, then the ordered SELECT under
//                the 1,000-row limit) and its first 500-row page, beside
//                the keyset query SELECT ... ORDER BY event_id DESC LIMIT
//                500 of the same columns, timed by psql itself (\timing);
//                goal within 1.5x of the keyset query. The handle's own
//                SELECT is timed by psql too, to show where the time goes.
//   deep paging  the same handle's pages up to row 100,000, 500 rows each,
//                beside keyset pages (WHERE event_id < last id seen) in one
//                psql session; the ratio is recorded
//   constraint   the first page for a user who may read one object in two,
//                the extended log access control on, against the system
//                user's first page
// Five runs alternate between the sides; the figures are their medians.
#include "deep-paging.h"

#include "bench-psql-timing.h"
#include "bench-server-tables.h"
#include "tunnel-bench/median.h"
#include "netobj-test-object.h"

#include <ovcore-config-tools-logs.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-indexes.h>

#include <ovcmdline.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovprocexec.h>
#include <ovtable.h>

#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int64_t EVENT_ROWS = 10000000;
constexpr int OBJECTS = 100000;
constexpr uint32_t FIRST_OBJECT_ID = 100;
constexpr int PAGE = 500;
constexpr int DEEP_ROWS = 100000;
constexpr int FIRST_PAGES = 20; // a run's first pages, each from a fresh handle
constexpr int CONSTRAINED_PAGES = 3; // seconds each, so fewer
constexpr uint32_t READER = 7;
constexpr double FIRST_PAGE_GOAL = 1.5;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
   return std::chrono::duration<double>(Clock::now() - start).count();
}

// The bench's own database on the test server, dropped when it goes.
struct OwnDatabase
{
   std::string name = "logquery_bench_" + std::to_string(getpid());
   bool created = false;

   OwnDatabase() { created = exec("CREATE DATABASE " + name); }
   ~OwnDatabase()
   {
      if (created)
         exec("DROP DATABASE " + name + " WITH (FORCE)");
   }

   static bool exec(const std::string &sql)
   {
      PGconn *conn = ConnectRawPostgres();
      PGresult *result = PQexec(conn, sql.c_str());
      bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
      if (!ok)
         fprintf(stderr, "logquery-bench: %s: %s", sql.c_str(), PQerrorMessage(conn));
      PQclear(result);
      PQfinish(conn);
      return ok;
   }

   PGconn *connect() const
   {
      const PostgresServer &s = Postgres();
      const char *keywords[] = {"host", "port", "user", "dbname", nullptr};
      const char *values[] = {s.host.c_str(), s.port.c_str(), s.user.c_str(), name.c_str(), nullptr};
      return PQconnectdbParams(keywords, values, 0);
   }

   BenchDatabase bench() const
   {
      const PostgresServer &s = Postgres();
      String server((s.host + ":" + s.port).c_str());
      return BenchDatabase{Driver(L"pgsql"), server, String(name.c_str()), String(s.user.c_str()), String(), "pgsql", DB_SYNTAX_PGSQL};
   }
};

bool Command(PGconn *conn, const char *sql, ExecStatusType expected = PGRES_COMMAND_OK)
{
   PGresult *result = PQexec(conn, sql);
   bool ok = PQresultStatus(result) == expected;
   if (!ok)
      fprintf(stderr, "logquery-bench: %s: %s", sql, PQerrorMessage(conn));
   PQclear(result);
   return ok;
}

// The rows stream from the server's generate_series out through one COPY
// and back in through another; the secondary indexes are built afterwards,
// as a bulk load would.
bool LoadEventLog(const OwnDatabase &db)
{
   PGconn *source = db.connect(), *target = db.connect();
   std::string generate = "COPY (SELECT g,1+g%50,1767225600+g/10,g%5,1767225600+g/10," + std::to_string(FIRST_OBJECT_ID) + "+g%" +
                          std::to_string(OBJECTS) + ",0,0,g%5,'Threshold reached on interface ' || g,0,'bench','{\"value\":' || g || '}' "
                          "FROM generate_series(1," + std::to_string(EVENT_ROWS) + ") g) TO STDOUT";
   bool ok = Command(target, "DROP INDEX idx_event_log_event_timestamp") && Command(target, "DROP INDEX idx_event_log_source") &&
             Command(source, generate.c_str(), PGRES_COPY_OUT) && Command(target, "COPY event_log FROM STDIN", PGRES_COPY_IN);
   char *row;
   for (int n; ok && (n = PQgetCopyData(source, &row, 0)) > 0;)
   {
      ok = PQputCopyData(target, row, n) == 1;
      PQfreemem(row);
   }
   ok = (PQputCopyEnd(target, nullptr) == 1) && ok;
   for (PGconn *conn : {source, target})
      for (PGresult *result; (result = PQgetResult(conn)) != nullptr;)
      {
         if (PQresultStatus(result) != PGRES_COMMAND_OK)
         {
            fprintf(stderr, "logquery-bench: COPY: %s", PQerrorMessage(conn));
            ok = false;
         }
         PQclear(result);
      }
   ok = ok && Command(target, "CREATE INDEX idx_event_log_event_timestamp ON event_log(event_timestamp)") &&
        Command(target, "CREATE INDEX idx_event_log_source ON event_log(event_source)") && Command(target, "VACUUM ANALYZE event_log");
   PQfinish(source);
   PQfinish(target);
   return ok;
}

// Event sources the user may read one in two of.
std::vector<uint32_t> AddObjects()
{
   std::vector<uint32_t> ids;
   for (uint32_t i = 0; i < OBJECTS; i++)
   {
      uint32_t id = FIRST_OBJECT_ID + i;
      auto object = std::make_shared<TestObject>(id, L"source", OBJECT_CONTAINER);
      if (i % 2 == 0)
         object->setUserAccess(READER, OBJECT_ACCESS_READ);
      g_idxObjectById.put(id, object);
      ids.push_back(id);
   }
   return ids;
}

std::unique_ptr<OVCPMessage> NewestFirst()
{
   auto msg = std::make_unique<OVCPMessage>();
   msg->setField(VID_NUM_FILTERS, static_cast<int32_t>(0));
   msg->setField(VID_NUM_ORDERING_COLUMNS, static_cast<int32_t>(1));
   msg->setField(VID_LIST_BASE_4, L"event_id");
   msg->setField(VID_LIST_BASE_4 + 1, static_cast<uint16_t>(1));
   return msg;
}

// Seconds of one handle's query and its pages from row 0 to lastRow; 0 on
// a failure or a short page.
double HandlePages(int64_t lastRow, uint32_t userId)
{
   const OVCORE_LOG *log = FindLogDefinitionByName(L"EventLog");
   std::unique_ptr<OVCPMessage> request = NewestFirst();
   Clock::time_point start = Clock::now();
   LogHandle handle(log);
   int64_t rows;
   if (!handle.query(std::make_unique<LogFilter>(*request, handle), &rows, userId))
      return 0;
   for (int64_t row = 0; row < lastRow; row += PAGE)
   {
      std::unique_ptr<Table> table(handle.getData(row, PAGE, false, userId));
      if ((table == nullptr) || (table->getNumRows() != PAGE))
      {
         fprintf(stderr, "logquery-bench: the page at row %lld came back short\n", static_cast<long long>(row));
         return 0;
      }
   }
   return SecondsSince(start);
}

// Seconds a first page takes, on average over that many fresh handles.
double FirstPages(uint32_t userId, int pages)
{
   double seconds = 0;
   for (int i = 0; i < pages; i++)
   {
      double page = HandlePages(PAGE, userId);
      if (page == 0)
         return 0;
      seconds += page;
   }
   return seconds / pages;
}

// The SELECT a fresh handle of the log runs for the system user, the
// highest record id written in.
std::string HandleSelect()
{
   LogHandle handle(FindLogDefinitionByName(L"EventLog"));
   std::unique_ptr<OVCPMessage> request = NewestFirst();
   LogFilter filter(*request, handle);
   LogQueryValues values;
   char *sql = handle.buildQuerySql(filter, EVENT_ROWS, 0, &values).getUTF8String();
   std::string text(sql);
   MemFree(sql);
   return text;
}

// The columns a handle of the log lists, as its SELECT names them.
std::string ListedColumns(const std::string &select)
{
   size_t from = strlen("SELECT "), to = select.find(" FROM ");
   return select.substr(from, to - from);
}

std::string KeysetPage(const std::string &columns, int64_t below)
{
   return "SELECT " + columns + " FROM event_log WHERE event_id < " + std::to_string(below) + " ORDER BY event_id DESC LIMIT " +
          std::to_string(PAGE);
}

// The ids are dense, so the last id a page shows is known before it is
// read: each statement is what a client sends after reading the page before.
std::vector<std::string> KeysetPages(const std::string &columns, int pages)
{
   std::vector<std::string> statements;
   for (int k = 0; k < pages; k++)
      statements.push_back(KeysetPage(columns, EVENT_ROWS + 1 - static_cast<int64_t>(k) * PAGE));
   return statements;
}

struct Figures
{
   std::vector<double> handleFirst, keysetFirst, keysetFirstProcess, handleSelect, handleDeep, keysetDeep, keysetDeepProcess,
       constrainedFirst, constraintBuild;
};

bool Measure(const OwnDatabase &db, int runs, Figures *f)
{
   std::string select = HandleSelect();
   std::string columns = ListedColumns(select);
   std::vector<std::string> firstPages(FIRST_PAGES, KeysetPage(columns, EVENT_ROWS + 1));
   std::vector<std::string> handleSelects(FIRST_PAGES, select);
   std::vector<std::string> deepPages = KeysetPages(columns, DEEP_ROWS / PAGE);
   for (int run = 0; run < runs; run++)
   {
      f->handleFirst.push_back(FirstPages(0, FIRST_PAGES));
      PsqlTimes first = RunPsql(db.name, firstPages);
      f->keysetFirst.push_back(first.queries / FIRST_PAGES);
      f->keysetFirstProcess.push_back(first.process);
      f->handleSelect.push_back(RunPsql(db.name, handleSelects).queries / FIRST_PAGES);
      f->handleDeep.push_back(HandlePages(DEEP_ROWS, 0));
      PsqlTimes deep = RunPsql(db.name, deepPages);
      f->keysetDeep.push_back(deep.queries);
      f->keysetDeepProcess.push_back(deep.process);
      Clock::time_point start = Clock::now();
      String constraint = BuildLogObjectAccessConstraint(L"event_source", READER);
      f->constraintBuild.push_back(SecondsSince(start));
      f->constrainedFirst.push_back(FirstPages(READER, CONSTRAINED_PAGES));
      printf("LQ-2 run %d: first page %.2f ms (keyset %.2f ms, psql process of %d %.0f ms; the handle's SELECT in psql %.2f ms); "
             "to row %d %.0f ms (keyset %.0f ms, psql process %.0f ms); constrained first page %.1f ms, its condition of %d "
             "characters built in %.1f ms\n",
             run + 1, f->handleFirst.back() * 1e3, f->keysetFirst.back() * 1e3, FIRST_PAGES, first.process * 1e3,
             f->handleSelect.back() * 1e3, DEEP_ROWS, f->handleDeep.back() * 1e3, deep.queries * 1e3, deep.process * 1e3,
             f->constrainedFirst.back() * 1e3, static_cast<int>(constraint.length()), f->constraintBuild.back() * 1e3);
      for (double figure :
           {f->handleFirst.back(), first.queries, f->handleSelect.back(), f->handleDeep.back(), deep.queries, f->constrainedFirst.back()})
         if (figure == 0)
            return false;
   }
   return true;
}

void PrintFigures(const Figures &f)
{
   double firstRatio = Median(f.handleFirst) / Median(f.keysetFirst);
   printf("LQ-2 first page of %lld event rows: handle %.2f ms; psql keyset %.2f ms; ratio %.2f (goal <= %.1f) %s; the handle's own "
          "SELECT in psql %.2f ms\n",
          static_cast<long long>(EVENT_ROWS), Median(f.handleFirst) * 1e3, Median(f.keysetFirst) * 1e3, firstRatio, FIRST_PAGE_GOAL,
          (firstRatio <= FIRST_PAGE_GOAL) ? "met" : "missed", Median(f.handleSelect) * 1e3);
   printf("LQ-2 paging to row %d in pages of %d: handle %.0f ms; psql keyset %.0f ms (its process %.0f ms); ratio %.2f\n", DEEP_ROWS, PAGE,
          Median(f.handleDeep) * 1e3, Median(f.keysetDeep) * 1e3, Median(f.keysetDeepProcess) * 1e3,
          Median(f.handleDeep) / Median(f.keysetDeep));
   printf("LQ-2 object constraint at %d objects, one in two readable: first page %.1f ms, %.1fx the system user's; condition built in "
          "%.1f ms\n",
          OBJECTS, Median(f.constrainedFirst) * 1e3, Median(f.constrainedFirst) / Median(f.handleFirst), Median(f.constraintBuild) * 1e3);
}
} // namespace

bool RunDeepPaging(int runs)
{
   OwnDatabase db;
   BenchDatabase bench = db.bench();
   Clock::time_point start = Clock::now();
   if (!db.created || !CreateTables(bench) || !LoadEventLog(db))
      return false;
   printf("LQ-2: %lld event rows loaded in %.0f s\n", static_cast<long long>(EVENT_ROWS), SecondsSince(start));
   if (!DBConnectionPoolStartup(bench.driver, bench.server, bench.database, bench.login, nullptr, bench.schema, 1, 4, 60, 3600))
      return false;
   g_dbSyntax = bench.syntax;
   LoadConfigCache();
   ConfigWriteStr(L"Server.Security.ExtendedLogQueryAccessControl", L"1", true);
   std::vector<uint32_t> objects = AddObjects();
   Figures figures;
   bool measured = Measure(db, runs, &figures);
   for (uint32_t id : objects)
      g_idxObjectById.remove(id);
   DBConnectionPoolShutdown();
   if (measured)
      PrintFigures(figures);
   return measured;
}
