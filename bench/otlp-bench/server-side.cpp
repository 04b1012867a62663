// The real server of the OTLP benchmark: its database, its two runs and the
// objects the first one makes.
#include "server-side.h"

#include "otlp-objects.h"
#include "payloads.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr int READY_WAIT_S = 120;

Environment ServerEnvironment()
{
   return {std::string("ORVANE_LIBDIR=") + ORVANE_LIB_DIR};
}

bool OnSqlite(const ServerSide &side)
{
   return side.store.database.kind == "sqlite";
}

std::string WriteConfig(const ServerSide &side)
{
   return side.folder.writeFile("orvaned.conf", "[server]\n" + ServerDatabaseSettings(side.store.database, side.store.sqliteFile) +
                                                    "LogFile = " + side.folder.path("orvaned.log") + "\nDataDirectory = " +
                                                    side.folder.path("data") + "\nDumpDirectory = " + side.folder.path() +
                                                    "\nLocalAdminInterface = no\nCreateCrashDumps = no\nModule = restapi\nModule = otlp\n"
                                                    "[RESTAPI]\nPort = 0\nAddress = 127.0.0.1\n");
}

// The rule that matches a resource to a node by name, and the layout, which
// the server reads once at its start.
bool PrepareDatabase(const ServerSide &side)
{
   std::vector<StoreStatement> statements = {{HOST_NAME_MATCHING_RULE, {}}};
   if (side.singleTable)
      statements.insert(statements.end(), {{"DELETE FROM metadata WHERE var_name='SingleTablePerfData'", {}},
                                           {"INSERT INTO metadata (var_name,var_value) VALUES ('SingleTablePerfData','1')", {}}});
   return RunStatements(side.store, statements);
}

// The count of the node's values that meet the condition: in its own table,
// or its items' rows of the single table. The node's number is our own.
std::string CountNodeValues(const ServerSide &side, uint32_t nodeId, const std::string &condition)
{
   if (!side.singleTable)
      return "SELECT count(*) FROM idata_" + std::to_string(nodeId) + (condition.empty() ? "" : " WHERE " + condition);
   return "SELECT count(*) FROM idata WHERE item_id IN (SELECT item_id FROM items WHERE node_id=" + std::to_string(nodeId) + ")" +
          (condition.empty() ? "" : " AND " + condition);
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

std::vector<std::string> ItemColumns(const ServerSide &side)
{
   return QueryTexts(side.store, OnSqlite(side) ? "SELECT name FROM pragma_table_info('items') ORDER BY cid"
                                                : "SELECT column_name FROM information_schema.columns WHERE "
                                                  "table_schema=current_schema() AND table_name='items' ORDER BY ordinal_position");
}

// A new GUID in the form the server writes.
const char *NewGuidExpression(const ServerSide &side)
{
   return OnSqlite(side) ? "lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || substr(hex(randomblob(2)), 2) || '-a' || "
                           "substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6)))"
                         : "gen_random_uuid()::text";
}

// The rest of each plain node's items as copies of its first one's rows,
// with ids above any the server gave: the web API makes an item in time
// that grows with the node's items, which would make a thousand take
// minutes. The server's next start reads them as any of its items.
bool CopyItems(ServerSide *side)
{
   std::vector<std::string> columns = ItemColumns(*side);
   std::string copied;
   for (const std::string &column : columns)
   {
      std::string value = column;
      if (column == "item_id")
         value = "$1 + k";
      else if (column == "name")
         value = "'" + std::string(BENCH_METRIC_PREFIX) + "' || k";
      else if (column == "guid")
         value = NewGuidExpression(*side);
      copied += (copied.empty() ? "" : ",") + value;
   }
   const std::string counter =
       "WITH RECURSIVE m(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM m WHERE k < " + std::to_string(BENCH_POINTS - 1) + ") ";
   const std::string copies[] = {
       counter + "INSERT INTO items SELECT " + copied + " FROM items, m WHERE item_id = $2",
       counter +
           "INSERT INTO raw_dci_values SELECT $1 + k, raw_value, transformed_value, last_poll_time, cache_timestamp, anomaly_detected "
           "FROM raw_dci_values, m WHERE item_id = $2"};
   std::vector<StoreStatement> statements;
   for (int n = 0; n < BENCH_PLAIN_NODES; n++)
   {
      int64_t base = 1000000 + static_cast<int64_t>(n) * BENCH_POINTS;
      for (const std::string &text : copies)
         statements.push_back({text, {base, side->lastItemIds[n]}});
      side->lastItemIds[n] = static_cast<uint32_t>(base + BENCH_POINTS - 1);
   }
   return !columns.empty() && RunStatements(side->store, statements);
}
} // namespace

bool StartServerSide(ServerSide *side, const std::string &processors, const ServerDatabase &database, bool singleTable)
{
   side->store = StoreLocation{database, side->folder.path("orvane.db")};
   side->singleTable = singleTable;
   std::string config = WriteConfig(*side);
   RunResult init = RunOrvaned({"-c", config, "init", database.kind}, side->folder, ServerEnvironment(), OVDBMGR_PATH);
   std::string password = InitialAdminPassword(init.output);
   // The client port is the only one the server opens by default.
   RunResult set = RunOrvaned({"-c", config, "set", "Client.ListenerPort", "0"}, side->folder, ServerEnvironment(), OVDBMGR_PATH);
   // The server logs the statements that take this long, its writer's
   // commits among them, which the sustained sender reads.
   RunResult threshold = RunOrvaned({"-c", config, "set", "LongRunningQueryThreshold", std::to_string(BENCH_LONG_STATEMENT_MS)},
                                    side->folder, ServerEnvironment(), OVDBMGR_PATH);
   if ((init.exitCode != 0) || (set.exitCode != 0) || (threshold.exitCode != 0) || password.empty() || !PrepareDatabase(*side))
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
   std::string query = CountNodeValues(side, nodeId, std::string("idata_timestamp=$1") + ((itemId != 0) ? " AND item_id=$2" : ""));
   std::vector<int64_t> parameters = {timeMs};
   if (itemId != 0)
      parameters.push_back(itemId);
   return static_cast<int>(QueryNumber(side.store, query, parameters));
}

long long StoredRows(const ServerSide &side)
{
   if (side.singleTable)
      return QueryNumber(side.store, "SELECT count(*) FROM idata");
   long long rows = 0;
   for (uint32_t nodeId : side.nodeIds)
   {
      long long count = QueryNumber(side.store, CountNodeValues(side, nodeId, ""));
      if (count < 0)
         return -1;
      rows += count;
   }
   return rows;
}

void StopServerSide(ServerSide *side)
{
   StopRun(side);
}
