// The server core's database for the receiver benchmarks, once per run:
// the creation script's tables in the bench's own schema on PostgreSQL,
// the writers' connection pool and the main thread pool; and the peer the
// log writers are measured against, COPY through raw libpq.
#pragma once

#include "bench-server-tables.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-server.h>
#include <ovthreadpool.h>

#include <libpq-fe.h>

#include <chrono>
#include <string>

inline bool StartReceiverBenchDatabase()
{
   static bool started = []
   {
      if (!CreatePostgresTables())
         return false;
      BenchDatabase db = PostgresDatabase();
      if (!DBConnectionPoolStartup(db.driver, db.server, db.database, db.login, nullptr, db.schema, 2, 8, 60, 3600))
         return false;
      g_dbSyntax = db.syntax;
      LoadConfigCache();
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      return true;
   }();
   return started;
}

// Rows a second of COPY through raw libpq into the emptied table, one
// transaction an iteration: line(i) is the i-th of count rows in the COPY
// text format, its id i + 1.
template <typename Line>
double RawCopyRate(benchmark::State &state, const std::string &table, const std::string &columns, int count, Line line)
{
   PGconn *conn = ConnectRawPostgres();
   PQclear(PQexec(conn, ("SET search_path TO " + PostgresSchema()).c_str()));
   double seconds = 0;
   for (auto _ : state)
   {
      state.PauseTiming();
      PQclear(PQexec(conn, ("TRUNCATE " + table).c_str()));
      state.ResumeTiming();
      auto start = std::chrono::steady_clock::now();
      PQclear(PQexec(conn, "BEGIN"));
      PQclear(PQexec(conn, ("COPY " + table + " (" + columns + ") FROM STDIN").c_str()));
      for (int i = 0; i < count; i++)
      {
         std::string row = line(i);
         PQputCopyData(conn, row.data(), static_cast<int>(row.size()));
      }
      PQputCopyEnd(conn, nullptr);
      ExpectCommandOK(state, conn, PQgetResult(conn));
      PQclear(PQexec(conn, "COMMIT"));
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }
   PQfinish(conn);
   state.SetItemsProcessed(state.iterations() * count);
   return count * state.iterations() / seconds;
}

// The rule set of a parser named name: the rule given, then rules up to
// count in all that match none of the benchmarks' records.
inline std::wstring BenchParserRules(const wchar_t *name, const wchar_t *firstRule, int count)
{
   std::wstring xml = std::wstring(L"<parser name=\"") + name + L"\"><rules>" + firstRule;
   for (int i = 1; i < count; i++)
      xml += L"<rule name=\"rule" + std::to_wstring(i) + L"\"><match>module" + std::to_wstring(i) +
             L" failed with code (?&lt;code&gt;\\d+)</match><event>" + std::to_wstring(100000 + i) + L"</event></rule>";
   return xml + L"</rules></parser>";
}
