// 5 000 connection history changes through the server's writer beside
// psql's \copy of the same rows, on the tests' PostgreSQL. A switch of
// 5 000 ports, each with one learned address in the new forwarding-table
// snapshot and none in the previous one, gives 5 000 connects; the time
// runs until UpdateConnectionHistory has committed them. The peer loads
// the rows the writer stored (exported once) into a scratch copy of the
// table, its indexes included. Both tables are emptied between runs, so
// every run meets the same empty table. The writer asks for each change's
// last record and inserts it, two round trips per change: the round trip
// of a trivial query is measured too, as the floor that bounds it.
#include "topology-bench-cases.h"

#include "bench-core-database.h"
#include "bench-peer-runs.h"

#include <ovcore-classes-interface.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-event.h>
#include <ovcore-nodes-connection-history.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovcore-objects.h>
#include <ovcore-topology-paths.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int CHANGES = 5000;
constexpr int RUNS = 5;
constexpr int ROUND_TRIPS = 1000;
constexpr double GOAL_RATE_RATIO = 0.5;

std::shared_ptr<Node> MakeSwitch()
{
   auto node = std::make_shared<Node>(L"bench-history-switch", InetAddress::LOOPBACK, 0);
   NetObjInsert(node, true, false);
   for (uint32_t ifIndex = 1; ifIndex <= CHANGES; ifIndex++)
   {
      std::wstring name = L"port" + std::to_wstring(ifIndex);
      auto port = std::make_shared<Interface>(name.c_str(), name.c_str(), name.c_str(), ifIndex, InetAddressList(), 6, 0);
      NetObjInsert(port, true, false);
      NetObj::linkObjects(node, port);
   }
   return node;
}

// One learned address alone on each port.
std::shared_ptr<ForwardingDatabase> Snapshot(uint32_t switchId, int ports)
{
   StructArray<ForwardingDatabaseEntry> entries;
   for (int i = 0; i < ports; i++)
   {
      uint8_t bytes[6] = {0x02, 0x48, 0, 0, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
      ForwardingDatabaseEntry *entry = entries.addPlaceholder();
      entry->macAddr = MacAddress(bytes, 6);
      entry->ifIndex = static_cast<uint32_t>(i + 1);
      entry->vlanId = 1;
      entry->type = 3;
   }
   return std::make_shared<ForwardingDatabase>(switchId, entries, nullptr);
}

void DropPostedEvents()
{
   for (Event *event = g_eventQueue.get(); event != nullptr; event = g_eventQueue.get())
      delete event;
}

bool Exec(PGconn *conn, const std::string &sql)
{
   PGresult *result = PQexec(conn, sql.c_str());
   bool done = (PQresultStatus(result) == PGRES_COMMAND_OK) || (PQresultStatus(result) == PGRES_TUPLES_OK);
   if (!done)
      fprintf(stderr, "topology-bench: %s: %s", sql.c_str(), PQerrorMessage(conn));
   PQclear(result);
   return done;
}

int64_t Rows(PGconn *conn, const std::string &table)
{
   PGresult *result = PQexec(conn, ("SELECT count(*) FROM " + table).c_str());
   int64_t rows = (PQresultStatus(result) == PGRES_TUPLES_OK) ? std::stoll(PQgetvalue(result, 0, 0)) : -1;
   PQclear(result);
   return rows;
}

bool Psql(const std::string &command)
{
   const PostgresServer &s = Postgres();
   return RunTool({"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", s.host, "-p", s.port, "-U", s.user, "-d", s.database, "-c", command});
}

double RoundTripSeconds(PGconn *conn)
{
   auto start = std::chrono::steady_clock::now();
   for (int i = 0; i < ROUND_TRIPS; i++)
      PQclear(PQexec(conn, "SELECT 1"));
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / ROUND_TRIPS;
}

struct HistoryTables
{
   std::string own, copy, rowsFile;
};

bool WriteThroughServer(PGconn *conn, const HistoryTables &tables, uint32_t switchId, const std::shared_ptr<ForwardingDatabase> &next,
                        const std::shared_ptr<ForwardingDatabase> &previous)
{
   UpdateConnectionHistory(switchId, next, previous);
   return Rows(conn, tables.own) == CHANGES;
}

bool CopyThroughPsql(PGconn *conn, const HistoryTables &tables)
{
   return Psql("\\copy " + tables.copy + " FROM '" + tables.rowsFile + "'") && (Rows(conn, tables.copy) == CHANGES);
}
} // namespace

bool RunHistoryChangesCase()
{
   if (!Postgres().available() || !StartCoreDatabase(PostgresDatabase()))
   {
      fprintf(stderr, "topology-bench: no PostgreSQL server for the history case (scripts/pg-test-server.sh)\n");
      return false;
   }
   PGconn *conn = ConnectRawPostgres();
   const std::string schema = PostgresSchema();
   HistoryTables tables{schema + ".connection_history", schema + ".connection_history_copy",
                        "/tmp/ovtbench-history-" + std::to_string(getpid()) + ".tsv"};
   bool ready = Exec(conn, "CREATE TABLE " + tables.copy + " (LIKE " + tables.own + " INCLUDING ALL)");
   InitObjects();
   std::shared_ptr<Node> switchNode = MakeSwitch();
   std::shared_ptr<ForwardingDatabase> previous = Snapshot(switchNode->getId(), 0);
   std::shared_ptr<ForwardingDatabase> next = Snapshot(switchNode->getId(), CHANGES);
   std::vector<double> writes, copies;
   bool failed = !ready;
   for (int r = 0; !failed && (r < RUNS); r++)
   {
      // The writer goes first in the first run, whose rows the peer loads.
      if (r % 2 == 0)
      {
         writes.push_back(Seconds([&] { return WriteThroughServer(conn, tables, switchNode->getId(), next, previous); }, &failed));
         if (r == 0)
            failed = failed || !Psql("\\copy " + tables.own + " TO '" + tables.rowsFile + "'");
         copies.push_back(Seconds([&] { return CopyThroughPsql(conn, tables); }, &failed));
      }
      else
      {
         copies.push_back(Seconds([&] { return CopyThroughPsql(conn, tables); }, &failed));
         writes.push_back(Seconds([&] { return WriteThroughServer(conn, tables, switchNode->getId(), next, previous); }, &failed));
      }
      DropPostedEvents();
      failed = failed || !Exec(conn, "TRUNCATE " + tables.own + ", " + tables.copy);
   }
   double roundTrip = RoundTripSeconds(conn);
   unlink(tables.rowsFile.c_str());
   PQfinish(conn);
   DBConnectionPoolShutdown();
   if (failed)
   {
      fprintf(stderr, "topology-bench: a history write or a \\copy did not store its %d rows\n", CHANGES);
      return false;
   }
   double write = Median(writes), copy = Median(copies);
   double ratio = copy / write;
   printf("%-28s %12.0f %12.0f %8.2f  (goal >= %.1f of \\copy's rate)\n", "5000 history changes (rows/s)", CHANGES / write, CHANGES / copy,
          ratio, GOAL_RATE_RATIO);
   printf("%-28s %12.1f µs per change; two round trips of %.1f µs each are %.1f µs\n", "", write * 1e6 / CHANGES, roundTrip * 1e6,
          2 * roundTrip * 1e6);
   return true;
}
