// Loading 250,000 interfaces of 10,000 nodes from PostgreSQL, each with two
// addresses and three VLANs: through the object loader as it runs on
// PostgreSQL (the object tables copied into memory first, then Interface's
// load with the tree load's statement cache, the common part included, each
// interface inserted into the store as the tree load inserts it), beside
// the interface's three SELECTs (row, VLANs, addresses) run through raw
// libpq with statements prepared once, every field read and converted. The
// two sides alternate in blocks of 10,000 interfaces in the same run; the
// goal is that the loader takes at most three times the raw time. The
// loader runs a second time reading PostgreSQL itself, as it does with
// "DBCacheConfigurationTables" off.
//
// The rows are made by saving one node and one interface through the
// classes and copying their rows with generate_series. PostgreSQL:
// ORVANE_BENCH_PG_ENV names an env file of scripts/pg-test-server.sh;
// without it the bench starts its own server and stops it at the end.
#include "bench-core-main.h"
#include "bench-databases.h"
#include "bench-schema.h"

#include "object-load-cache.h"

#include <ovcore-classes-interface.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-load-slots.h>
#include <ovcore-objects-insert.h>
#include <ovdb.h>
#include <ovsrvflags.h>

#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

static constexpr uint32_t NODE_BASE = 1000000;
static constexpr uint32_t INTERFACE_BASE = 2000000;
static constexpr int NODES = 10000;
static constexpr int INTERFACES_PER_NODE = 25;
static constexpr int INTERFACES = NODES * INTERFACES_PER_NODE;
static constexpr int BLOCK = 10000;

namespace
{
double Seconds(const std::function<void()> &work)
{
   auto start = std::chrono::steady_clock::now();
   work();
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The template node and interface, with the identifiers of the first rows.
class TemplateNode : public Node
{
 public:
   explicit TemplateNode(uint32_t objectId) : Node(L"switch", InetAddress::parse(L"10.0.0.1"), 0) { id = objectId; }
};

class TemplateInterface : public Interface
{
 public:
   TemplateInterface(uint32_t objectId, const InetAddressList &addresses)
       : Interface(L"ge-0/0/1", L"ge-0/0/1", L"uplink port", 1, addresses, 6, 0)
   {
      id = objectId;
   }
};

bool Save(db_handle_t *hdb, NetObj &object)
{
   object.setModified(CHANGE_ALL, false);
   DBBegin(hdb);
   bool ok = object.saveToDatabase(hdb);
   ok ? DBCommit(hdb) : DBRollback(hdb);
   return ok;
}

// The table's columns in order, with the key column replaced by the
// expression and the others as they are.
std::string ColumnList(db_handle_t *hdb, const char *table, const char *key, const std::string &keyValue,
                       const char *otherColumn = nullptr, const std::string &otherValue = "")
{
   std::string query = std::string("SELECT column_name FROM information_schema.columns WHERE table_schema=current_schema() AND table_name='") +
                       table + "' ORDER BY ordinal_position";
   db_result_t *result = DBSelect(hdb, String(query.c_str()));
   std::string columns;
   for (int i = 0; result != nullptr && i < DBGetNumRows(result); i++)
   {
      char name[128];
      std::string column = DBGetFieldUTF8(result, i, 0, name, sizeof(name));
      if (!columns.empty())
         columns += ",";
      columns += (column == key) ? keyValue : (otherColumn != nullptr && column == otherColumn) ? otherValue : column;
   }
   if (result != nullptr)
      DBFreeResult(result);
   return columns;
}

// Copies the template's rows of the table once for every key of the range.
bool Replicate(db_handle_t *hdb, const char *table, const char *key, uint32_t templateKey, uint32_t first, uint32_t last,
               const char *otherColumn = nullptr, const std::string &otherValue = "")
{
   std::string targets = ColumnList(hdb, table, key, key);
   std::string values = ColumnList(hdb, table, key, "g", otherColumn, otherValue);
   std::string query = std::string("INSERT INTO ") + table + " (" + targets + ") SELECT " + values + " FROM " + table + ", generate_series(" +
                       std::to_string(first) + "," + std::to_string(last) + ") AS g WHERE " + key + "=" + std::to_string(templateKey);
   return DBQuery(hdb, String(query.c_str()));
}

bool MakeRows(db_handle_t *hdb)
{
   auto node = std::make_shared<TemplateNode>(NODE_BASE + 1);
   InetAddressList addresses;
   InetAddress first = InetAddress::parse(L"10.1.0.1"), second = InetAddress::parse(L"2001:db8::1");
   first.setMaskBits(24);
   second.setMaskBits(64);
   addresses.add(first);
   addresses.add(second);
   auto iface = std::make_shared<TemplateInterface>(INTERFACE_BASE + 1, addresses);
   auto vlans = new IntegerArray<uint32_t>();
   for (uint32_t vlan : {10, 20, 300})
      vlans->add(vlan);
   iface->updateVlans(vlans);
   NetObj::linkObjects(node, iface);
   std::string nodeOfInterface = "(" + std::to_string(NODE_BASE + 1) + "+(g-" + std::to_string(INTERFACE_BASE + 1) + ")/" +
                                 std::to_string(INTERFACES_PER_NODE) + ")";
   uint32_t lastNode = NODE_BASE + NODES, lastInterface = INTERFACE_BASE + INTERFACES;
   bool ok = Save(hdb, *node) && Save(hdb, *iface) &&
             Replicate(hdb, "object_properties", "object_id", NODE_BASE + 1, NODE_BASE + 2, lastNode) &&
             Replicate(hdb, "nodes", "id", NODE_BASE + 1, NODE_BASE + 2, lastNode) &&
             Replicate(hdb, "object_properties", "object_id", INTERFACE_BASE + 1, INTERFACE_BASE + 2, lastInterface) &&
             Replicate(hdb, "interfaces", "id", INTERFACE_BASE + 1, INTERFACE_BASE + 2, lastInterface, "node_id", nodeOfInterface) &&
             Replicate(hdb, "interface_address_list", "iface_id", INTERFACE_BASE + 1, INTERFACE_BASE + 2, lastInterface) &&
             Replicate(hdb, "interface_vlan_list", "iface_id", INTERFACE_BASE + 1, INTERFACE_BASE + 2, lastInterface) &&
             DBQuery(hdb, L"ANALYZE");
   NetObj::unlinkObjects(node, iface);
   return ok;
}

// The nodes, loaded untimed, so that every interface finds its parent.
bool LoadNodes(db_handle_t *hdb)
{
   db_statement_t *cache[LOAD_SLOT_COUNT] = {};
   bool ok = true;
   for (int i = 1; i <= NODES; i++)
   {
      auto node = std::make_shared<Node>();
      ok = node->loadFromDatabase(hdb, NODE_BASE + static_cast<uint32_t>(i), cache) && ok;
      NetObjInsert(node, false, false);
   }
   for (db_statement_t *s : cache)
      if (s != nullptr)
         DBFreeStatement(s);
   return ok;
}

const char *const RAW_SELECTS[] = {
    "SELECT if_type,if_index,node_id,mac_addr,required_polls,bridge_port,phy_chassis,phy_module,phy_pic,phy_port,peer_node_id,peer_if_id,"
    "description,if_name,if_alias,dot1x_pae_state,dot1x_backend_state,admin_state,oper_state,peer_proto,mtu,speed,parent_iface,"
    "last_known_oper_state,last_known_admin_state,ospf_area,ospf_if_type,ospf_if_state,stp_port_state,peer_last_updated,max_speed,"
    "iftable_suffix,state_before_maintenance,last_known_speed FROM interfaces WHERE id=$1",
    "SELECT vlan_id FROM interface_vlan_list WHERE iface_id=$1 ORDER BY vlan_id",
    "SELECT ip_addr,ip_netmask FROM interface_address_list WHERE iface_id=$1"};

// The interfaces row's text columns; the others are numbers.
bool IsTextColumn(int column)
{
   return column == 3 || column == 12 || column == 13 || column == 14 || column == 25 || column == 31 || column == 32;
}

class RawPostgres
{
 public:
   RawPostgres(const PostgresServer &server, const std::string &schema)
   {
      const char *keywords[] = {"host", "port", "user", "dbname", nullptr};
      const char *values[] = {server.host.c_str(), server.port.c_str(), server.user.c_str(), server.database.c_str(), nullptr};
      m_conn = PQconnectdbParams(keywords, values, 0);
      PQclear(PQexec(m_conn, ("SET search_path TO " + schema).c_str()));
      for (int i = 0; i < 3; i++)
         PQclear(PQprepare(m_conn, m_names[i], RAW_SELECTS[i], 1, nullptr));
   }
   ~RawPostgres() { PQfinish(m_conn); }

   // Every field read, numbers converted, texts copied; the sum keeps the
   // work from being optimised away.
   uint64_t load(uint32_t id)
   {
      std::string key = std::to_string(id);
      const char *values[] = {key.c_str()};
      uint64_t sum = 0;
      for (int i = 0; i < 3; i++)
      {
         PGresult *r = PQexecPrepared(m_conn, m_names[i], 1, values, nullptr, nullptr, 0);
         for (int row = 0; row < PQntuples(r); row++)
            for (int column = 0; column < PQnfields(r); column++)
            {
               const char *value = PQgetvalue(r, row, column);
               if ((i == 0 && IsTextColumn(column)) || (i == 2 && column == 0))
                  sum += String(value).length();
               else
                  sum += strtoull(value, nullptr, 10);
            }
         PQclear(r);
      }
      return sum;
   }

 private:
   PGconn *m_conn;
   const char *m_names[3] = {"iface_row", "iface_vlans", "iface_addresses"};
};

struct Times
{
   double copy = 0, loader = 0, raw = 0;
   bool failed = false;
};

Times Measure(db_handle_t *database, RawPostgres &raw, bool copyTables, std::vector<std::shared_ptr<Interface>> *loaded)
{
   Times times;
   uint64_t sum = 0;
   db_handle_t *copy = nullptr;
   if (copyTables)
   {
      times.copy = Seconds([&] { copy = CacheObjectTables(database); });
      times.failed |= (copy == nullptr);
   }
   db_handle_t *hdb = (copy != nullptr) ? copy : database;
   db_statement_t *cache[LOAD_SLOT_COUNT] = {};
   for (int first = 1; first <= INTERFACES; first += BLOCK)
   {
      int last = std::min(INTERFACES, first + BLOCK - 1);
      times.loader += Seconds(
          [&]
          {
             for (int i = first; i <= last; i++)
             {
                auto iface = std::make_shared<Interface>();
                times.failed |= !iface->loadFromDatabase(hdb, INTERFACE_BASE + static_cast<uint32_t>(i), cache);
                NetObjInsert(iface, false, false);
                loaded->push_back(iface);
             }
          });
      times.raw += Seconds(
          [&]
          {
             for (int i = first; i <= last; i++)
                sum += raw.load(INTERFACE_BASE + static_cast<uint32_t>(i));
          });
   }
   for (db_statement_t *s : cache)
      if (s != nullptr)
         DBFreeStatement(s);
   if (copy != nullptr)
      DBCloseInMemoryDatabase(copy);
   times.loader += times.copy;
   times.failed |= (sum == 0);
   return times;
}
} // namespace

int BenchMain(int, char **)
{
   const PostgresServer &server = Postgres();
   if (!server.available())
   {
      fprintf(stderr, "PostgreSQL: no server (set ORVANE_BENCH_PG_ENV or install postgresql)\n");
      return 1;
   }
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   wchar_t error[DBDRV_MAX_ERROR_TEXT];
   db_driver_t *driver = Driver(L"pgsql");
   String address((server.host + ":" + server.port).c_str());
   std::string schema = "classes_bench_" + std::to_string(getpid());
   db_handle_t *admin = DBConnect(driver, address, String(server.database.c_str()), String(server.user.c_str()), nullptr, nullptr, error);
   bool created = (admin != nullptr) && DBQuery(admin, String(("CREATE SCHEMA " + schema).c_str()));
   db_handle_t *hdb = created ? DBConnect(driver, address, String(server.database.c_str()), String(server.user.c_str()), nullptr,
                                          String(schema.c_str()), error)
                              : nullptr;
   g_dbSyntax = DB_SYNTAX_PGSQL;
   // A node's save reaches for pooled connections of its own.
   bool pooled = created && DBConnectionPoolStartup(driver, address, String(server.database.c_str()), String(server.user.c_str()), nullptr,
                                                    String(schema.c_str()), 1, 4, 60, 3600);
   bool ok = pooled && (hdb != nullptr) && RunCreationScript(hdb, "pgsql") && MakeRows(hdb) && LoadNodes(hdb);
   if (ok)
   {
      RawPostgres raw(server, schema);
      printf("Load of %d interfaces of %d nodes (2 addresses, 3 VLANs each) from PostgreSQL:\n", INTERFACES, NODES);
      for (bool copyTables : {true, false})
      {
         std::vector<std::shared_ptr<Interface>> loaded;
         Times times = Measure(hdb, raw, copyTables, &loaded);
         for (const auto &iface : loaded)
         {
            NetObjDeleteFromIndexes(*iface);
            g_idxObjectById.remove(iface->getId());
         }
         double ratio = times.loader / times.raw;
         printf("  object loader %-24s %7.2f s (%7.0f interfaces/s)", copyTables ? "from the in-memory copy" : "reading the database", times.loader,
                INTERFACES / times.loader);
         if (copyTables)
            printf(", %.2f s of it copying the tables", times.copy);
         printf("\n  raw libpq, three SELECTs each         %7.2f s (%7.0f interfaces/s)\n", times.raw, INTERFACES / times.raw);
         printf("  ratio %.2f (goal <= 3: %s)%s\n", ratio, (ratio <= 3) ? "met" : "MISSED", times.failed ? "; some loads failed" : "");
         fflush(stdout);
         ok = ok && !times.failed;
      }
   }
   else
   {
      fprintf(stderr, "PostgreSQL: cannot make the rows\n");
   }
   if (pooled)
      DBConnectionPoolShutdown();
   if (hdb != nullptr)
      DBDisconnect(hdb);
   if (admin != nullptr)
   {
      DBQuery(admin, String(("DROP SCHEMA IF EXISTS " + schema + " CASCADE").c_str()));
      DBDisconnect(admin);
   }
   return ok ? 0 : 1;
}
