// The server side: the core's database, the web API with the restapi module,
// the user and the seeded objects, items and history rows.
#include "server-side.h"

#include "bench-core-database.h"
#include "bench-dataset.h"
#include "bench-webapi-server.h"

#include <ovcore-classes-container.h>
#include <ovcore-classes-roots.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-housekeeping.h>
#include <ovcore-datacoll-writer.h>
#include <ovcore-datacoll.h>
#include <ovcore-kernel-config.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-kernel-thread-pools.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-insert.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects.h>
#include <ovcore-security-tokens.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>
#include <ovcore-sessions-webapi.h>
#include <ovcore-sessions.h>
#include <ovdb.h>
#include <ovrcc.h>
#include <ovthreadpool.h>
#include <ovsrvflags.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace
{
constexpr uint32_t WEB_THREADS = 16;
// The server's defaults (DBConnectionPool.BaseSize and .MaxSize).
constexpr int POOL_BASE_SIZE = 10;
constexpr int POOL_MAX_SIZE = 30;
std::string s_databasePath;

// Containers of this many named objects, so that no parent holds all of them.
constexpr int OBJECTS_PER_GROUP = 1000;

std::shared_ptr<Container> AddContainer(const std::shared_ptr<NetObj> &parent, const std::wstring &name)
{
   auto container = std::make_shared<Container>(name.c_str());
   NetObjInsert(container, true, false);
   NetObj::linkObjects(parent, container);
   return container;
}

std::shared_ptr<Node> AddNode(const std::shared_ptr<NetObj> &parent, const std::wstring &name, uint32_t address)
{
   auto node = std::make_shared<Node>(name.c_str(), InetAddress(address), 0);
   NetObjInsert(node, true, false);
   NetObj::linkObjects(parent, node);
   return node;
}

uint32_t AddItem(const std::shared_ptr<Node> &node, const std::wstring &name, int origin)
{
   uint32_t id = CreateUniqueId(IDG_ITEM);
   node->addDCObject(new DCItem(id, name.c_str(), origin, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr,
                                node),
                     false, false);
   return id;
}

void AddSearchObjects(const std::shared_ptr<NetObj> &top)
{
   std::shared_ptr<Container> group;
   for (int n = 0; n < SEARCH_OBJECTS; n++)
   {
      if (n % OBJECTS_PER_GROUP == 0)
         group = AddContainer(top, L"bench-group-" + std::to_wstring(n / OBJECTS_PER_GROUP));
      std::string name = SearchObjectName(n);
      AddContainer(group, std::wstring(name.begin(), name.end()));
   }
}

// One value a minute for 30 days up to the end, in the node's own table.
bool StoreHistory(const ItemRef &item, int64_t historyEnd)
{
   int64_t firstMs = (historyEnd - (HISTORY_MINUTES - 1) * MINUTE_S) * 1000;
   String insert = String::format(L"WITH RECURSIVE m(n) AS (SELECT 0 UNION ALL SELECT n+1 FROM m WHERE n<%lld) "
                                  L"INSERT INTO idata_%u (item_id,idata_timestamp,idata_value,raw_value) "
                                  L"SELECT %u,%lld+n*60000,CAST(n%%97 AS varchar(16)),'' FROM m",
                                  static_cast<long long>(HISTORY_MINUTES - 1), item.objectId, item.dciId, static_cast<long long>(firstMs));
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool stored = DBQuery(hdb, insert);
   DBConnectionPoolReleaseConnection(hdb);
   return stored;
}

std::vector<ItemRef> AddPushSet(const std::shared_ptr<NetObj> &parent, int set)
{
   std::vector<ItemRef> items;
   for (int n = 0; n < NODES_PER_PUSH_SET; n++)
   {
      int number = set * NODES_PER_PUSH_SET + n;
      auto node = AddNode(parent, L"bench-push-node-" + std::to_wstring(number), 0x0A010000 + number);
      for (int i = 0; i < ITEMS_PER_NODE; i++)
         items.push_back({node->getId(), AddItem(node, L"pushed-" + std::to_wstring(i), DCI_ORIGIN_PUSH)});
   }
   return items;
}

void GiveLastValues(const std::vector<ItemRef> &items)
{
   for (int i = 0; i < LAST_VALUE_ITEMS; i++)
   {
      auto node = std::static_pointer_cast<DataCollectionTarget>(FindObjectById(items[i].objectId));
      node->processNewDCValue(node->getDCObjectById(items[i].dciId, 0), Timestamp::now(), std::to_wstring(i % 97).c_str(), nullptr, false);
   }
}

bool StartWebApi()
{
   if (!InitBenchWebApi(WEB_THREADS))
      return false;
   // The module schedules its clean-ups on the main pool as it registers.
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 4);
   g_moduleLoadList.clear();
   g_moduleLoadList.add(L"" RESTAPI_MODULE);
   if (!LoadServerModules())
      return false;
   StartRestAPIServer();
   return GetRestAPIPort() != 0;
}
} // namespace

bool StartServerSide(ServerSide *server, int64_t historyEnd, int pushSets)
{
   uint32_t userId;
   s_databasePath = SQLiteFile("restapi-bench.db");
   if (!StartCoreDatabase(SQLiteDatabase(s_databasePath), POOL_BASE_SIZE, POOL_MAX_SIZE) || !InitIdTable() || !LoadUsers() ||
       (CreateNewUser(L"restapi-bench", false, &userId) != RCC_SUCCESS))
   {
      fprintf(stderr, "restapi-bench: the database cannot be made\n");
      return false;
   }
   // Each node's values in a table of its own (made as the node is inserted),
   // the layout a server on SQLite keeps.
   ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   InitObjects();
   StartDBWriter();
   auto top = AddContainer(g_infrastructureServiceRoot, L"bench objects");
   top->setUserAccess(userId, ACCESS_READ | ACCESS_PUSH_DATA);
   AddSearchObjects(top);
   auto historyNode = AddNode(top, L"bench-history-node", 0x0A000001);
   server->history = {historyNode->getId(), AddItem(historyNode, L"history", DCI_ORIGIN_AGENT)};
   for (int set = 0; set < pushSets; set++)
      server->pushSets.push_back(AddPushSet(top, set));
   if (!StoreHistory(server->history, historyEnd))
   {
      fprintf(stderr, "restapi-bench: the history cannot be stored\n");
      return false;
   }
   GiveLastValues(server->pushSets[0]);
   server->token = IssueBenchToken(userId, L"web API bench");
   if (server->token.empty() || !StartWebApi())
   {
      fprintf(stderr, "restapi-bench: the web API cannot be set up\n");
      return false;
   }
   server->port = GetRestAPIPort();
   return true;
}

void PrintWriterBacklog()
{
   printf("  pushed values still queued for the database at the end: %llu; refused by its writers: %llu\n",
          static_cast<unsigned long long>(GetIDataWriterQueueSize()), static_cast<unsigned long long>(GetDBWriterRefusedRowCount()));
}

void StopServerSide()
{
   ShutdownRestAPI();
   ThreadPoolDestroy(g_mainThreadPool);
   g_mainThreadPool = nullptr;
   StopDBWriter();
   DBConnectionPoolShutdown();
   // The file takes memory in /dev/shm; its folder holds nothing else.
   RemoveSQLiteFiles(s_databasePath);
   rmdir(s_databasePath.substr(0, s_databasePath.rfind('/')).c_str());
}
