// A timed start reads the server's CPU time and resident size from /proc at
// the moment its log says it started, and its size again after the settling
// time; the raw read steps through every row and column of each table.
#include "scale-starts.h"

#include "bench-cpu-time.h"
#include "bench-resident-memory.h"
#include "orvaned-process.h"
#include "scale-databases.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Table names come from the file's own schema; one of anything but letters,
// digits and underscores is not read rather than quoted into the query.
bool IsPlainName(const std::string &name)
{
   if (name.empty())
      return false;
   for (char c : name)
      if (!isalnum(static_cast<unsigned char>(c)) && c != '_')
         return false;
   return true;
}

std::vector<std::string> TableNames(sqlite3 *db)
{
   std::vector<std::string> names;
   sqlite3_stmt *statement = nullptr;
   sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table'", -1, &statement, nullptr);
   while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW)
      names.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
   sqlite3_finalize(statement);
   return names;
}

long long ReadAllRows(sqlite3 *db, const std::string &table)
{
   sqlite3_stmt *statement = nullptr;
   if (sqlite3_prepare_v2(db, ("SELECT * FROM " + table).c_str(), -1, &statement, nullptr) != SQLITE_OK)
      return 0;
   long long rows = 0;
   int columns = sqlite3_column_count(statement);
   // Every value as text, as the server's loader reads its columns.
   while (sqlite3_step(statement) == SQLITE_ROW)
   {
      rows++;
      for (int c = 0; c < columns; c++)
         sqlite3_column_text(statement, c);
   }
   sqlite3_finalize(statement);
   return rows;
}
} // namespace

bool TimedStart(const std::string &database, int settleSeconds, StartFigures *figures)
{
   TestFolder folder;
   std::string copy = folder.path("orvane.db");
   if (!CopyDatabase(database, copy))
      return false;
   ServerFiles files = WriteServerFiles(folder, copy);
   auto begin = std::chrono::steady_clock::now();
   OrvanedProcess process({"-c", files.config}, folder, ServerEnvironment());
   if (!WaitForFileText(files.log, "Orvane Server started", START_TIMEOUT_SECONDS))
   {
      fprintf(stderr, "server did not start: %s\n", ReadFile(files.log).substr(0, 4000).c_str());
      return false;
   }
   figures->readySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
   figures->cpuSeconds = ProcessCpuSecondsOf(process.pid());
   figures->rssReadyMb = ResidentMbOf(process.pid());
   std::this_thread::sleep_for(std::chrono::seconds(settleSeconds));
   figures->rssLaterMb = ResidentMbOf(process.pid());
   process.sendLine("down");
   if (process.waitForExit(START_TIMEOUT_SECONDS) != 0)
   {
      fprintf(stderr, "server did not stop: %s\n", process.output().substr(0, 4000).c_str());
      return false;
   }
   return true;
}

bool RawRead(const std::string &database, RawReadFigures *figures)
{
   double cpuBefore = ThreadCpuSeconds();
   auto begin = std::chrono::steady_clock::now();
   sqlite3 *db = nullptr;
   if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
   {
      sqlite3_close(db);
      return false;
   }
   *figures = RawReadFigures();
   for (const std::string &table : TableNames(db))
   {
      if (!IsPlainName(table))
         continue;
      figures->rows += ReadAllRows(db, table);
      figures->tables++;
   }
   sqlite3_close(db);
   figures->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
   figures->cpuSeconds = ThreadCpuSeconds() - cpuBefore;
   return true;
}
