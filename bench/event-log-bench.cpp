// Event log rows per second through the event log writer (events queued
// before it starts, so it writes bursts of 1000 in a transaction each, the
// JSON of every event made as it goes) beside the same rows, their JSON
// made beforehand, through raw sqlite3 and raw libpq (one prepared INSERT a
// row in 1000-row transactions; COPY in one transaction as the ceiling).
// Every iteration writes EVENTS new rows into an empty table; the goal is
// at least 0.5 of the raw prepared-insert rate.
//
// PostgreSQL: ORVANE_BENCH_PG_ENV names an env file of scripts/pg-test-server.sh;
// without it the bench starts its own server with that script and stops it
// at the end.
#include "bench-server-tables.h"

#include "events/event-log-writer.h"

#include <ovcore-events-event.h>
#include <ovdb.h>
#include <ovthread.h>
#include <ovunicode-string.h>

#include <jansson.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

// Times the same 100,000 synthetic events going into event_log by several routes. EventJson feeds
// both sides: MakeEvents turns its JSON into Event objects, which ThroughWriter queues for the
// writer thread, while Rows flattens such events once into a cached vector that the raw SQLite,
// prepared PostgreSQL and COPY cases read. RunWriter and RunRawPostgres hold the connection set-up
// and tear-down around the timed loop. Building the data and emptying the table stay outside the
// timed spans.
static constexpr int EVENTS = 100000;
static constexpr int ROWS_PER_TRANSACTION = 1000;
static constexpr int64_t BASE_TIME = 1700000000;

namespace
{
// One event_log row as the writer binds it: the numbers (for sqlite3) and
// every value as text (for libpq), in the order of INSERT_ROW.
struct Row
{
   static constexpr int COLUMNS = 13;
   int64_t numbers[COLUMNS];
   std::string texts[COLUMNS];
   // Pointers into texts of this same Row, in the array form libpq takes. Copying or moving a Row
   // can leave them dangling, so RowOf leaves them null and Rows sets them once the rows stay put.
   const char *values[COLUMNS];

   // Zero-based places of event_message, event_tags and raw_data in INSERT_ROW; a change to the
   // column order must be made here and in RowOf too.
   static bool isText(int column) { return column == 9 || column == 11 || column == 12; }
};

json_t *EventJson(int i)
{
   std::string node = std::to_string(i % 500 + 1000);
   std::string message = "Threshold reached for \"CPU usage\" on node " + node + ": value 95.5 is above 90";
   return json_pack("{s:I,s:I,s:i,s:s,s:I,s:I,s:i,s:i,s:i,s:i,s:i,s:s,s:[ss],s:[{s:s,s:s},{s:s,s:s},{s:s,s:s},{s:s,s:s}]}", "id",
                    static_cast<json_int_t>(i + 1), "rootId", json_int_t(0), "code", 17, "name", "SYS_THRESHOLD_REACHED", "timestamp",
                    static_cast<json_int_t>(BASE_TIME + i / 100), "originTimestamp", static_cast<json_int_t>(BASE_TIME + i / 100), "origin",
                    0, "source", i % 500 + 1000, "zone", 0, "dci", i % 2000 + 1, "severity", 3, "message", message.c_str(), "tags", "cpu",
                    "performance", "parameters", "name", "dciName", "value", "System.CPU.Usage", "name", "dciDescription", "value",
                    "CPU usage", "name", "thresholdValue", "value", "90", "name", "currentValue", "value", "95.5");
}

Row RowOf(const Event &event)
{
   json_t *json = event.toJson();
   char *raw = json_dumps(json, JSON_COMPACT);
   json_decref(json);
   // Braces fill the numbers in column order; the zeros at 9, 11 and 12 hold the places of the
   // text columns.
   Row row{{static_cast<int64_t>(event.getId()), event.getCode(), event.getTimestamp(), static_cast<int64_t>(event.getOrigin()),
            event.getOriginTimestamp(), event.getSourceId(), event.getZoneUIN(), event.getDciId(), event.getSeverity(), 0,
            static_cast<int64_t>(event.getRootId()), 0, 0},
           {},
           {}};
   // This also writes "0" into the three text columns, so their real values must be assigned after
   // the loop.
   for (int c = 0; c < Row::COLUMNS; c++)
      row.texts[c] = std::to_string(row.numbers[c]);
   row.texts[9] = WideToUTF8(event.getMessage().cstr());
   row.texts[11] = WideToUTF8(event.getTagsAsList().cstr());
   row.texts[12] = raw;
   // json_dumps returns a malloc'ed string that the caller owns; the assignment above has already
   // copied it.
   free(raw);
   return row;
}

std::vector<std::unique_ptr<Event>> MakeEvents()
{
   std::vector<std::unique_ptr<Event>> events;
   for (int i = 0; i < EVENTS; i++)
   {
      json_t *json = EventJson(i);
      events.emplace_back(Event::createFromJson(json));
      json_decref(json);
   }
   return events;
}

// Built on the first call and kept until the process ends, so callers may hold references and
// pointers into it across iterations.
const std::vector<Row> &Rows()
{
   static std::vector<Row> rows = []
   {
      std::vector<Row> r;
      for (const auto &event : MakeEvents())
         r.push_back(RowOf(*event));
      // A second pass is needed because push_back may reallocate and move the strings, and a short
      // string keeps its characters inside the object. Returning the vector leaves its elements
      // where they are.
      for (Row &row : r)
         for (int c = 0; c < Row::COLUMNS; c++)
            row.values[c] = row.texts[c].c_str();
      return r;
   }();
   return rows;
}

const char INSERT_ROW[] = "INSERT INTO event_log (event_id,event_code,event_timestamp,origin,origin_timestamp,event_source,zone_uin,dci_id,"
                          "event_severity,event_message,root_event_id,event_tags,raw_data) VALUES ";

void ThroughWriter(benchmark::State &state)
{
   for (auto _ : state)
   {
      state.PauseTiming();
      // release hands each event over to the queue, so the vector's destructor has nothing left to
      // delete.
      for (auto &event : MakeEvents())
         QueueEventForLogWriter(event.release());
      // The count is compared with its value before the run, so refusals from earlier iterations
      // do not fail this one.
      uint64_t refused = GetEventLogWriterRefusedCount();
      state.ResumeTiming();
      // The timed span runs from thread start to join, so it covers the writer's start and exit as
      // well as its inserts.
      THREAD writer = StartEventLogWriter();
      StopEventLogWriter();
      ThreadJoin(writer);
      state.PauseTiming();
      if (GetEventLogWriterRefusedCount() != refused)
         state.SkipWithError("the writer refused rows");
      // Each iteration queues the same ids again, so the rows are removed here, untimed, before
      // the next one.
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      DBQuery(hdb, L"DELETE FROM event_log");
      DBConnectionPoolReleaseConnection(hdb);
      state.ResumeTiming();
   }
   state.SetItemsProcessed(state.iterations() * EVENTS);
}

void RunWriter(benchmark::State &state, const BenchDatabase &db)
{
   if (!DBConnectionPoolStartup(db.driver, db.server, db.database, db.login, nullptr, db.schema, 2, 8, 60, 3600))
   {
      state.SkipWithError("cannot connect through libovdb");
      return;
   }
   g_dbSyntax = db.syntax;
   Rows();
   ThroughWriter(state);
   DBConnectionPoolShutdown();
}

void SQLiteRaw(benchmark::State &state)
{
   std::string path = SQLiteFile("raw-events.db");
   sqlite3 *db = OpenRawSQLiteTables(path);
   sqlite3_stmt *stmt;
   std::string sql = std::string(INSERT_ROW) + "(?,?,?,?,?,?,?,?,?,?,?,?,?)";
   sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
   const std::vector<Row> &rows = Rows();
   for (auto _ : state)
   {
      for (size_t i = 0; i < rows.size(); i++)
      {
         // Rows 0 to 999 form the first transaction: BEGIN comes before row 0, COMMIT after row
         // 999, and row 1000 begins the next.
         if (i % ROWS_PER_TRANSACTION == 0)
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
         const Row &row = rows[i];
         for (int c = 0; c < Row::COLUMNS; c++)
         {
            // SQLite numbers parameters from 1. SQLITE_STATIC lets it use the text without
            // copying, which holds because the cached rows outlive the statement.
            if (Row::isText(c))
               sqlite3_bind_text(stmt, c + 1, row.texts[c].c_str(), static_cast<int>(row.texts[c].size()), SQLITE_STATIC);
            else
               sqlite3_bind_int64(stmt, c + 1, row.numbers[c]);
         }
         if (sqlite3_step(stmt) != SQLITE_DONE)
            state.SkipWithError(sqlite3_errmsg(db));
         // A stepped statement must be reset before it can be bound again.
         sqlite3_reset(stmt);
         // The second condition commits a last, shorter batch if EVENTS is not a multiple of
         // ROWS_PER_TRANSACTION.
         if (i % ROWS_PER_TRANSACTION == ROWS_PER_TRANSACTION - 1 || i == rows.size() - 1)
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      }
      state.PauseTiming();
      sqlite3_exec(db, "DELETE FROM event_log", nullptr, nullptr, nullptr);
      state.ResumeTiming();
   }
   state.SetItemsProcessed(state.iterations() * EVENTS);
   // The statement goes first, since sqlite3_close refuses to close a connection that still has
   // one.
   sqlite3_finalize(stmt);
   sqlite3_close(db);
   RemoveSQLiteFiles(path);
}

void SQLiteWriter(benchmark::State &state)
{
   OnSQLiteTables(state, "writer-events.db", [&](const BenchDatabase &db) { RunWriter(state, db); });
}

template <typename Iteration> void RunRawPostgres(benchmark::State &state, Iteration iteration)
{
   PGconn *conn = ConnectRawPostgres();
   // The setting lasts for this connection and lets the unqualified event_log resolve to the
   // bench's schema.
   PQclear(PQexec(conn, ("SET search_path TO " + PostgresSchema()).c_str()));
   PQclear(PQexec(conn, "TRUNCATE event_log"));
   // Builds the cached rows before timing starts, unless an earlier case has done so.
   Rows();
   for (auto _ : state)
   {
      iteration(conn);
      state.PauseTiming();
      PQclear(PQexec(conn, "TRUNCATE event_log"));
      state.ResumeTiming();
   }
   state.SetItemsProcessed(state.iterations() * EVENTS);
   PQfinish(conn);
}

void PostgresRaw(benchmark::State &state)
{
   if (PostgresMissing(state) || !CreatePostgresTables())
      return;
   // The connection first becomes available inside the callback, and a statement name can be
   // prepared once per session, so this flag limits the prepare to the first iteration.
   bool prepared = false;
   RunRawPostgres(state,
                  [&](PGconn *conn)
                  {
                     if (!prepared)
                        PQclear(PQprepare(conn, "bench_event",
                                          (std::string(INSERT_ROW) + "($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12,$13)").c_str(), 0, nullptr));
                     prepared = true;
                     const std::vector<Row> &rows = Rows();
                     for (size_t i = 0; i < rows.size(); i++)
                     {
                        if (i % ROWS_PER_TRANSACTION == 0)
                           PQclear(PQexec(conn, "BEGIN"));
                        // Null lengths and formats mean that the values are NUL-terminated text,
                        // which the server converts to the column types.
                        ExpectCommandOK(state, conn,
                                        PQexecPrepared(conn, "bench_event", Row::COLUMNS, rows[i].values, nullptr, nullptr, 0));
                        if (i % ROWS_PER_TRANSACTION == ROWS_PER_TRANSACTION - 1 || i == rows.size() - 1)
                           PQclear(PQexec(conn, "COMMIT"));
                     }
                  });
}

// COPY's text form: backslash, tab and line ends escaped.
void AppendCopyField(std::string &line, const std::string &value)
{
   for (char c : value)
   {
      switch (c)
      {
      case '\\':
         // JSON writes a quote inside a string as \" and COPY would drop that lone backslash, so
         // it is sent as \\" and arrives as \" again.
         line += "\\\\";
         break;
      case '\t':
         line += "\\t";
         break;
      case '\n':
         line += "\\n";
         break;
      case '\r':
         line += "\\r";
         break;
      default:
         line += c;
      }
   }
}

// The fastest way rows reach PostgreSQL: one COPY stream in one transaction.
void PostgresCopy(benchmark::State &state)
{
   if (PostgresMissing(state) || !CreatePostgresTables())
      return;
   RunRawPostgres(
       state,
       [&](PGconn *conn)
       {
          PQclear(PQexec(conn, "BEGIN"));
          // The column list must keep the order of INSERT_ROW, because the fields are sent by
          // position from texts.
          PQclear(PQexec(conn, "COPY event_log (event_id,event_code,event_timestamp,origin,origin_timestamp,event_source,zone_uin,dci_id,"
                               "event_severity,event_message,root_event_id,event_tags,raw_data) FROM STDIN"));
          std::string line;
          for (const Row &row : Rows())
          {
             line.clear();
             for (int c = 0; c < Row::COLUMNS; c++)
             {
                if (c > 0)
                   line += '\t';
                AppendCopyField(line, row.texts[c]);
             }
             // This raw line end closes the row; those inside values were escaped, so they cannot
             // split it.
             line += '\n';
             PQputCopyData(conn, line.data(), static_cast<int>(line.size()));
          }
          PQputCopyEnd(conn, nullptr);
          // COPY reports bad rows when the stream ends, so its outcome is read here, before
          // COMMIT.
          ExpectCommandOK(state, conn, PQgetResult(conn));
          PQclear(PQexec(conn, "COMMIT"));
       });
}

void PostgresWriter(benchmark::State &state)
{
   if (PostgresMissing(state) || !CreatePostgresTables())
      return;
   RunWriter(state, PostgresDatabase());
}
} // namespace

// Real time is used because the writer works in another thread and PostgreSQL in another process,
// which this thread's CPU time would miss. Five fixed iterations make 500,000 rows per case.
BENCHMARK(SQLiteRaw)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(SQLiteWriter)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(PostgresRaw)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(PostgresWriter)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(PostgresCopy)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
