// The OTLP benchmark's server: database, writers, web API, module, objects
// and the counting storage driver.
#include "otlp-server.h"

#include "bench-core-database.h"
#include "bench-webapi-server.h"
#include "otlp-module.h"

#include <ovcore-classes-roots.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-writer.h>
#include <ovcore-datacoll.h>
#include <ovcore-dc-services-origins.h>
#include <ovcore-dc-services-storage-driver.h>
#include <ovcore-kernel-config.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-kernel-thread-pools.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-insert.h>
#include <ovcore-objects.h>
#include <ovcore-security-tokens.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>
#include <ovcore-sessions-webapi.h>
#include <ovcore-sessions.h>
#include <ovdb.h>
#include <ovrcc.h>
#include <ovthreadpool.h>
#include <ovunicode-string.h>

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace
{
constexpr uint32_t WEB_THREADS = 16;
constexpr int POOL_BASE_SIZE = 10;
constexpr int POOL_MAX_SIZE = 30;
// Set by StartOtlpServer and kept for StopOtlpServer, which removes the files and their directory.
std::string s_databasePath;
std::atomic<uint64_t> s_counted{0};

// Counts what the core passes on to storage drivers: each value an item
// took, after its transformation and thresholds, as it goes to the writers.
class CountingDriver : public PerfDataStorageDriver
{
 public:
   const wchar_t *getName() override { return L"OTLP-BENCH"; }
   bool saveDCItemValue(DCItem *, Timestamp, Timestamp, const wchar_t *) override
   {
      // Relaxed order is enough because the counter guards no other data; the atomic add alone
      // keeps the sum exact when several threads store values at once.
      s_counted.fetch_add(1, std::memory_order_relaxed);
      return true;
   }
};

// Makes 100 nodes with 100 items each, 10,000 in all, and gives up at the first item that a node
// refuses.
bool AddNodes(uint32_t userId)
{
   for (int n = 0; n < BENCH_NODES; n++)
   {
      // Node 0 gets 0x0A400001 and node 99 gets 0x0A400064, so no two nodes share an address.
      auto node = std::make_shared<Node>(UTF8ToWide(BenchNodeName(n).c_str()).c_str(), InetAddress(0x0A400000 + n + 1), 0);
      NetObjInsert(node, true, false);
      NetObj::linkObjects(g_infrastructureServiceRoot, node);
      // The senders use this user's token, so the user needs the right to push to each node, not
      // just to read it.
      node->setUserAccess(userId, ACCESS_READ | ACCESS_PUSH_DATA);
      for (int m = 0; m < BENCH_METRICS_PER_NODE; m++)
      {
         // The item's name comes from BenchMetricName, as do the metric names in the payloads, so
         // both must keep the same spelling.
         auto item = new DCItem(CreateUniqueId(IDG_ITEM), UTF8ToWide(BenchMetricName(m).c_str()).c_str(), DCI_ORIGIN_OTLP, DCI_DATA_TYPE_FLOAT,
                                DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node, L"bench");
         if (!node->addDCObject(item, false, false))
            return false;
      }
   }
   return true;
}

bool AddMatchingRule()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool done = DBQuery(hdb, L"INSERT INTO otlp_matching_rules (id,sequence_number,otel_attribute,regex_transform,node_property,custom_attr_name) "
                            L"VALUES (1,1,'host.name','',0,'')");
   // The handle goes back to the pool whether the insert worked or not; its result is already held
   // in done.
   DBConnectionPoolReleaseConnection(hdb);
   return done;
}

// The order matters: the web API is set up first, then the main thread pool, then the module, and
// the listener starts last.
bool StartWebApiWithModule()
{
   if (!InitBenchWebApi(WEB_THREADS))
      return false;
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 4);
   if (!InitOtlpModule(&g_serverConfig))
      return false;
   // Listening starts after InitOtlpModule has succeeded, so no request can come in while the
   // module is still being set up.
   StartRestAPIServer();
   // A port of 0 is taken to mean that the listener did not start.
   return GetRestAPIPort() != 0;
}
} // namespace

std::string BenchNodeName(int node)
{
   return "otlp-bench-" + std::to_string(node);
}

std::string BenchMetricName(int metric)
{
   return "bench.metric." + std::to_string(metric);
}

bool StartOtlpServer(OtlpServer *server)
{
   s_databasePath = SQLiteFile("otlp-bench.db");
   // The tests run from left to right and stop at the first failure: the database comes first,
   // then the id table and the users, and then the new user and the rule that are stored in it.
   if (!StartCoreDatabase(SQLiteDatabase(s_databasePath), POOL_BASE_SIZE, POOL_MAX_SIZE) || !InitIdTable() || !LoadUsers() ||
       (CreateNewUser(L"otlp-bench", false, &server->userId) != RCC_SUCCESS) || !AddMatchingRule())
   {
      fprintf(stderr, "otlp-bench: the database cannot be made\n");
      return false;
   }
   // Each node's values in a table of its own, the layout a server on SQLite keeps.
   ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   InitObjects();
   StartDBWriter();
   // The driver is registered before any node exists and before the web API listens, so the count
   // starts with the first value pushed.
   if (!RegisterPerfDataStorageDriver(new CountingDriver()) || !AddNodes(server->userId))
   {
      fprintf(stderr, "otlp-bench: the objects cannot be made\n");
      return false;
   }
   server->token = IssueBenchToken(server->userId, L"otlp bench");
   if (server->token.empty() || !StartWebApiWithModule())
   {
      fprintf(stderr, "otlp-bench: the web API cannot be set up\n");
      return false;
   }
   server->port = GetRestAPIPort();
   return true;
}

// A running total that nothing here resets; for the values of one time span, take the difference
// of two reads.
uint64_t CountedValues()
{
   return s_counted.load(std::memory_order_relaxed);
}

// Takes things down from the input side to the storage side: the module and web API first, then
// the main pool, then the writers while database connections can still be had, then the connection
// pool, and the files last, once the pool is shut down.
void StopOtlpServer()
{
   ShutdownOtlpModule();
   ShutdownRestAPI();
   ThreadPoolDestroy(g_mainThreadPool);
   g_mainThreadPool = nullptr;
   StopDBWriter();
   DBConnectionPoolShutdown();
   RemoveSQLiteFiles(s_databasePath);
   // Cuts the path at its last slash, so "/a/b/otlp-bench.db" gives "/a/b"; rmdir removes a
   // directory only if it is empty.
   rmdir(s_databasePath.substr(0, s_databasePath.rfind('/')).c_str());
}
