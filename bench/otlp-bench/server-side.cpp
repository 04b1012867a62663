// The real server of the OTLP benchmark: its database, its two runs and the
// objects the first one makes.
#include "server-side.h"

#include "otlp-objects.h"
#include "payloads.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace
{
constexpr int READY_WAIT_S = 120;

Environment ServerEnvironment()
{
   return {std::string("ORVANE_LIBDIR=") + ORVANE_LIB_DIR};
}

std::string DatabasePath(const ServerSide &side)
{
   return side.folder.path("orvane.db");
}

std::string WriteConfig(const ServerSide &side)
{
   return side.folder.writeFile(
       "orvaned.conf", "[server]\nDBDriver = sqlite\nDBName = " + DatabasePath(side) + "\nLogFile = " + side.folder.path("orvaned.log") +
                           "\nDataDirectory = " + side.folder.path("data") + "\nDumpDirectory = " + side.folder.path() +
                           "\nLocalAdminInterface = no\nCreateCrashDumps = no\nModule = restapi\nModule = otlp\n"
                           "[RESTAPI]\nPort = 0\nAddress = 127.0.0.1\n");
}

bool RunSql(const std::string &path, const char *statement)
{
   sqlite3 *db = nullptr;
   bool done = (sqlite3_open(path.c_str(), &db) == SQLITE_OK) && (sqlite3_exec(db, statement, nullptr, nullptr, nullptr) == SQLITE_OK);
   sqlite3_close(db);
   return done;
}

// A fresh log for each run, so the port read is this run's.
bool StartRun(ServerSide *side, const std::string &config, const std::string &password, const std::vector<std::string> &pinning)
{
   std::string log = side->folder.path("orvaned.log");
   unlink(log.c_str());
   std::vector<std::string> arguments = pinning;
   std::string program = ORVANED_PATH;
   if (!pinning.empty())
   {
      arguments.push_back(ORVANED_PATH);
      program = "/usr/bin/taskset";
   }
   arguments.insert(arguments.end(), {"-c", config, "-D", "1"});
   side->process = std::make_unique<OrvanedProcess>(arguments, side->folder, ServerEnvironment(), program);
   if (!side->process->waitForOutput("orvaned: ", READY_WAIT_S) || !WaitForFileText(log, "Web API initialized on ", READY_WAIT_S))
      return false;
   side->endpoint = WebEndpoint{"127.0.0.1", LoggedWebApiPort(ReadFile(log))};
   side->token = WebLogin(side->endpoint, password);
   return !side->token.empty();
}

void StopRun(ServerSide *side)
{
   if (side->process == nullptr)
      return;
   side->process->sendLine("down");
   side->process->waitForExit();
   side->process.reset();
}

// The first item of each plain node and the prototype through the web API.
bool MakeObjects(ServerSide *side)
{
   for (int n = 0; n <= BENCH_PLAIN_NODES; n++)
   {
      side->nodeIds.push_back(MakeQuietNode(side->endpoint, side->token, n));
      if (side->nodeIds.back() == 0)
         return false;
   }
   for (int n = 0; n < BENCH_PLAIN_NODES; n++)
   {
      side->lastItemIds.push_back(MakeOtlpItem(side->endpoint, side->token, side->nodeIds[n], "\"name\":\"" + BenchMetricName(0) + "\""));
      if (side->lastItemIds.back() == 0)
         return false;
   }
   std::string series = BENCH_SERIES_METRIC;
   return MakeOtlpItem(side->endpoint, side->token, side->nodeIds.back(),
                   "\"name\":\"" + series + "\",\"instanceDiscoveryMethod\":\"otlp\",\"instanceDiscoveryData\":\"" + series +
                       ";series\"") != 0;
}

std::vector<std::string> ItemColumns(sqlite3 *db)
{
   std::vector<std::string> columns;
   sqlite3_stmt *statement = nullptr;
   if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('items') ORDER BY cid", -1, &statement, nullptr) == SQLITE_OK)
      while (sqlite3_step(statement) == SQLITE_ROW)
         columns.push_back(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
   sqlite3_finalize(statement);
   return columns;
}

// The rest of each plain node's items as copies of its first one's rows,
// with ids above any the server gave: the web API makes an item in time
// that grows with the node's items, which would make a thousand take
// minutes. The server's next start reads them as any of its items.
bool CopyItems(ServerSide *side)
{
   sqlite3 *db = nullptr;
   bool done = (sqlite3_open(DatabasePath(*side).c_str(), &db) == SQLITE_OK);
   std::vector<std::string> columns = done ? ItemColumns(db) : std::vector<std::string>();
   std::string copied;
   for (const std::string &column : columns)
   {
      std::string value = column;
      if (column == "item_id")
         value = "?1 + k";
      else if (column == "name")
         value = "'" + std::string(BENCH_METRIC_PREFIX) + "' || k";
      else if (column == "guid")
         value = "lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || substr(hex(randomblob(2)), 2) || '-a' || "
                 "substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6)))";
      copied += (copied.empty() ? "" : ",") + value;
   }
   const std::string counter =
       "WITH RECURSIVE m(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM m WHERE k < " + std::to_string(BENCH_POINTS - 1) + ") ";
   const std::string statements[] = {
       counter + "INSERT INTO items SELECT " + copied + " FROM items, m WHERE item_id = ?2",
       counter +
           "INSERT INTO raw_dci_values SELECT ?1 + k, raw_value, transformed_value, last_poll_time, cache_timestamp, anomaly_detected "
           "FROM raw_dci_values, m WHERE item_id = ?2"};
   done = done && !columns.empty() && (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK);
   for (int n = 0; done && (n < BENCH_PLAIN_NODES); n++)
   {
      int64_t base = 1000000 + static_cast<int64_t>(n) * BENCH_POINTS;
      for (const std::string &text : statements)
      {
         sqlite3_stmt *statement = nullptr;
         done = done && (sqlite3_prepare_v2(db, text.c_str(), -1, &statement, nullptr) == SQLITE_OK) &&
                (sqlite3_bind_int64(statement, 1, base) == SQLITE_OK) &&
                (sqlite3_bind_int64(statement, 2, side->lastItemIds[n]) == SQLITE_OK) && (sqlite3_step(statement) == SQLITE_DONE);
         sqlite3_finalize(statement);
      }
      side->lastItemIds[n] = static_cast<uint32_t>(base + BENCH_POINTS - 1);
   }
   done = done && (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK);
   sqlite3_close(db);
   return done;
}
} // namespace

bool StartServerSide(ServerSide *side, const std::string &processors)
{
   std::string config = WriteConfig(*side);
   RunResult init = RunOrvaned({"-c", config, "init", "sqlite"}, side->folder, ServerEnvironment(), OVDBMGR_PATH);
   std::string password = InitialAdminPassword(init.output);
   // The client port is the only one the server opens by default.
   RunResult set = RunOrvaned({"-c", config, "set", "Client.ListenerPort", "0"}, side->folder, ServerEnvironment(), OVDBMGR_PATH);
   if ((init.exitCode != 0) || (set.exitCode != 0) || password.empty() ||
       !RunSql(DatabasePath(*side), HOST_NAME_MATCHING_RULE))
   {
      fprintf(stderr, "otlp-bench: the database cannot be made: %s\n", init.output.c_str());
      return false;
   }
   if (!StartRun(side, config, password, {}) || !MakeObjects(side))
   {
      fprintf(stderr, "otlp-bench: the first run cannot make the objects (%s)\n", side->folder.path("orvaned.log").c_str());
      return false;
   }
   StopRun(side);
   if (!CopyItems(side))
   {
      fprintf(stderr, "otlp-bench: the items cannot be copied in the database\n");
      return false;
   }
   if (!StartRun(side, config, password, {"-c", processors}))
   {
      std::string output = (side->process != nullptr) ? side->process->output() : "";
      fprintf(stderr, "otlp-bench: the server does not start again from its database:\n%s\n",
              output.substr(output.size() - std::min<size_t>(output.size(), 2000)).c_str());
      return false;
   }
   return true;
}

int StoredValues(const ServerSide &side, uint32_t nodeId, uint32_t itemId, int64_t timeMs)
{
   sqlite3 *db = nullptr;
   int count = -1;
   if (sqlite3_open_v2(DatabasePath(side).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
   {
      sqlite3_busy_timeout(db, 1000);
      // The table is the node's: its name is made of our own number.
      std::string query =
          "SELECT count(*) FROM idata_" + std::to_string(nodeId) + " WHERE idata_timestamp=?1" + ((itemId != 0) ? " AND item_id=?2" : "");
      sqlite3_stmt *statement = nullptr;
      if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK)
      {
         sqlite3_bind_int64(statement, 1, timeMs);
         sqlite3_bind_int64(statement, 2, itemId);
         if (sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
      }
      sqlite3_finalize(statement);
   }
   sqlite3_close(db);
   return count;
}

void StopServerSide(ServerSide *side)
{
   StopRun(side);
}
