// Raw SQLite inserts of a plain run's rows, timed on the inserting thread.
#include "raw-insert.h"

#include "payloads.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace
{
// CPU time of the calling thread alone: neither other threads' work nor time spent waiting for the
// disk counts, unlike in the wall time measured beside it.
double ThreadCpuSeconds()
{
   timespec now;
   clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
   return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Reads the CREATE TABLE text of the node's table from the server's own file, opened read-only.
// The result is empty if the file cannot be opened or has no such table.
std::string TableDefinition(const std::string &serverDatabase, uint32_t nodeId)
{
   sqlite3 *db = nullptr;
   std::string definition;
   sqlite3_stmt *statement = nullptr;
   if ((sqlite3_open_v2(serverDatabase.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) &&
       (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type='table' AND name=?1", -1, &statement, nullptr) == SQLITE_OK))
   {
      std::string name = "idata_" + std::to_string(nodeId);
      sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(statement) == SQLITE_ROW)
         definition = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
   }
   // Both calls accept null, so this clean-up also serves when the open or the prepare failed.
   sqlite3_finalize(statement);
   sqlite3_close(db);
   return definition;
}
} // namespace

RawInsertCost MeasureRawInsert(const std::string &serverDatabase, uint32_t nodeId, const std::string &scratchPath, int rounds)
{
   std::string definition = TableDefinition(serverDatabase, nodeId);
   std::string name = "idata_" + std::to_string(nodeId);
   // An empty definition gives npos too, so a missing table ends in the error branch below.
   // Otherwise the position is used again for every scratch table.
   size_t at = definition.find(name);
   sqlite3 *db = nullptr;
   if ((at == std::string::npos) || (sqlite3_open(scratchPath.c_str(), &db) != SQLITE_OK) ||
       (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK))
   {
      fprintf(stderr, "otlp-bench: the raw insert's tables cannot be made\n");
      sqlite3_close(db);
      return RawInsertCost{};
   }
   std::vector<sqlite3_stmt *> inserts;
   for (int n = 0; n < BENCH_PLAIN_NODES; n++)
   {
      std::string table = "raw_" + std::to_string(n);
      std::string create = definition;
      // Swaps the name in a fresh copy of the definition, for example "idata_5" for "raw_0", so
      // the columns stay those of the server's table and the position stays right.
      create.replace(at, name.size(), table);
      sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
      std::string insert = "INSERT INTO " + table + " (item_id,idata_timestamp,idata_value,raw_value) VALUES (?1,?2,?3,?3)";
      inserts.push_back(nullptr);
      sqlite3_prepare_v2(db, insert.c_str(), -1, &inserts.back(), nullptr);
   }
   // The clocks start after the tables and statements are made, so the figures cover the row loop
   // with its commits and not the set-up.
   double cpuBefore = ThreadCpuSeconds();
   auto start = std::chrono::steady_clock::now();
   int64_t rows = 0;
   for (int r = 0; r < rounds; r++)
      for (int n = 0; n < BENCH_PLAIN_NODES; n++)
      {
         // One transaction holds 1,000 rows, the points of one node in one round, as many as one
         // plain request carries by default.
         sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
         for (int m = 0; m < BENCH_POINTS; m++)
         {
            sqlite3_stmt *insert = inserts[n];
            // The same value as SampleValue gives, as text: n = 2, m = 5, r = 3 makes "82.5".
            std::string value = std::to_string((n * 7 + m * 13 + r) % 1000) + ".5";
            // Each node has its own block of 1,000 ids: n = 2, m = 5 gives 1002005. With the time
            // moving on 1,000 ms a round, no item gets the same time twice.
            sqlite3_bind_int64(insert, 1, 1000000 + n * BENCH_POINTS + m);
            sqlite3_bind_int64(insert, 2, 1767225600000LL + r * 1000LL);
            sqlite3_bind_text(insert, 3, value.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(insert) == SQLITE_DONE)
               rows++;
            // A statement must be reset before its parameters can be bound again for the next row.
            sqlite3_reset(insert);
         }
         sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      }
   double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   double cpu = ThreadCpuSeconds() - cpuBefore;
   for (sqlite3_stmt *insert : inserts)
      sqlite3_finalize(insert);
   sqlite3_close(db);
   // Both totals are divided by the rows that were really inserted; with none, the default cost is
   // returned and the division by zero avoided.
   return (rows > 0) ? RawInsertCost{cpu / static_cast<double>(rows), wall / static_cast<double>(rows)} : RawInsertCost{};
}
