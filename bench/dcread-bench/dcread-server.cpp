// The collected-data benchmark's server: the client sessions on PostgreSQL,
// the node, its value table and the clients taken for system logins.
#include "dcread-server.h"

#include "bench-server-tables.h"
#include "ovcp-test-client.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-tables.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-objects-insert.h>
#include <ovcore-objects.h>
#include <ovcore-sessions.h>

#include <ovsrvflags.h>

#include <cstdio>
#include <set>

namespace
{
// A code outside the command table; the cases send no module request.
constexpr uint16_t MODULE_CODE = 0x7E03;
// Every bit is set, so a test for any single right against this mask succeeds.
constexpr uint64_t ALL_SYSTEM_RIGHTS = UINT64_MAX;
} // namespace

// Steps run from the database up: PostgreSQL, the sessions on it, the id table, then the node and
// its table. An early return hands back null and destroys the half-filled server with whatever it
// already owns.
std::unique_ptr<DcReadServer> StartDcReadServer()
{
   if (!Postgres().available())
   {
      fprintf(stderr, "dcread-bench: no PostgreSQL server reachable (set ORVANE_BENCH_PG_ENV or install postgresql)\n");
      return nullptr;
   }
   auto server = std::make_unique<DcReadServer>();
   server->sessions = StartSessionServerTarget(MODULE_CODE, PostgresDatabase());
   if ((server->sessions == nullptr) || !InitIdTable())
   {
      fprintf(stderr, "dcread-bench: the client sessions do not start on PostgreSQL\n");
      return nullptr;
   }
   // Each node's values in a table of its own, indexed by item and time.
   ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   InitObjects();
   server->node = std::make_shared<Node>(L"dcread-node", InetAddress(0x0A0B0001), 0);
   NetObjInsert(server->node, true, false);
   // Comes after the insert because the table is made for the id the node holds by then.
   CreateObjectDataTables(server->node->getId());
   const PostgresServer &pg = Postgres();
   server->psqlConnection = "host=" + pg.host + " port=" + pg.port + " user=" + pg.user + " dbname=" + pg.database;
   server->schema = PostgresSchema();
   return server;
}

// The id is drawn first and returned from the local copy, so the item is not read again once the
// node has its pointer.
uint32_t AddItem(DcReadServer &server, const wchar_t *name)
{
   uint32_t id = CreateUniqueId(IDG_ITEM);
   auto item = new DCItem(id, name, DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr,
                          server.node);
   server.node->addDCObject(item, false, false);
   return id;
}

std::unique_ptr<OVCPTestClient> ConnectClient(DcReadServer &server)
{
   // The new session is found by difference: with ids 0 and 1 noted here and 0, 1 and 2 listed
   // after connecting, only 2 gets the system user. No other client may connect in between, or its
   // session would be changed too.
   std::set<session_id_t> known;
   EnumerateClientSessions([&known](ClientSession *session) { known.insert(session->getId()); });
   auto client = std::make_unique<OVCPTestClient>();
   // Checked left to right, stopping at the first failure; startEncryption gives 0 on success.
   if (!client->connect(InetAddress::LOOPBACK, server.sessions->port()) || (client->startEncryption() != 0) || !server.sessions->admit(1))
      return nullptr;
   EnumerateClientSessions(
       [&known](ClientSession *session)
       {
          if (known.count(session->getId()) == 0)
             session->setUserForTest(0, ALL_SYSTEM_RIGHTS);
       });
   return client;
}
