// Zones across a restart of the object store: saved by the syncer's final
// pass and loaded again into emptied indexes (with their proxies'
// availability from the stored nodes), a save that leaves the class
// data alone, a zone whose row is gone, and a deletion that takes the
// zone's credential and port lists. Runs on SQLite and on the PostgreSQL
// test server.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "store-restart.h"

#include <ovcore-classes-zone.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-lookup-address.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// The ids are joined in list order, so comparing two texts compares the order of the proxies as
// well as their set.
std::wstring ProxyText(const Zone &zone)
{
   std::wstring text;
   IntegerArray<uint32_t> ids = zone.getAllProxyNodes();
   for (int i = 0; i < ids.size(); i++)
      text += std::to_wstring(ids.get(i)) + L" ";
   return text;
}

class ZonePersistenceTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      SetServerFlag(AF_ENABLE_ZONING);
   }
   void TearDown() override
   {
      ResetObjectStore();
      // Resetting the store empties the objects in memory, but the saved rows would remain and
      // could be loaded by a later test's restart.
      ClearTables({L"object_properties", L"acl", L"zones", L"zone_proxies", L"nodes", L"shared_secrets", L"snmp_communities",
                   L"usm_credentials", L"ssh_credentials", L"well_known_ports"});
   }
};
} // namespace

TEST_F(ZonePersistenceTest, ZonesComeBackWithTheirUinAndProxiesAfterARestart)
{
   ASSERT_TRUE(RestartObjectStore());
   // A negative UIN has to survive the way through the database too.
   auto zone = Insert(std::make_shared<Zone>(-7, L"branch"));
   auto first = Insert(std::make_shared<Node>(L"proxy-1", Address(L"10.7.0.1"), -7));
   auto second = Insert(std::make_shared<Node>(L"proxy-2", Address(L"10.7.0.2"), -7));
   // Added in the reverse of their creation order, so proxies that came back sorted differently
   // would change the text.
   zone->addProxy(*second);
   zone->addProxy(*first);
   // Only the first proxy gets the agent capability. That stored difference is what the
   // availability checks after the restart rely on.
   first->setCapabilities(NC_IS_NATIVE_AGENT);
   // The id and the proxy text are taken now, because the zone's reference is dropped before the
   // restart and the loaded zone is compared with these values.
   uint32_t zoneId = zone->getId();
   std::wstring proxies = ProxyText(*zone);
   SaveEverything();
   zone.reset();

   ASSERT_TRUE(RestartObjectStore());
   std::shared_ptr<Zone> loaded = FindZoneByUIN(-7);
   ASSERT_NE(loaded, nullptr);
   EXPECT_EQ(loaded->getId(), zoneId);
   EXPECT_STREQ(loaded->getName(), L"branch");
   EXPECT_EQ(ProxyText(*loaded), proxies);
   // A loaded proxy is available as its stored state says.
   EXPECT_TRUE(loaded->isProxyNodeAvailable(first->getId()));
   EXPECT_FALSE(loaded->isProxyNodeAvailable(second->getId()));
   // The zone with UIN 0 is there without the test having created it, and under its fixed id.
   std::shared_ptr<Zone> defaultZone = FindZoneByUIN(0);
   ASSERT_NE(defaultZone, nullptr);
   EXPECT_EQ(defaultZone->getId(), 4u);
}

TEST_F(ZonePersistenceTest, ASaveWithoutClassDataStillRewritesTheProxies)
{
   auto zone = Insert(std::make_shared<Zone>(8, L"lab"));
   auto proxy = Insert(std::make_shared<Node>(L"proxy", Address(L"10.8.0.1"), 8));
   // The first save writes the zone in full while it has no proxies, which gives a row count of 0
   // to start from.
   ASSERT_TRUE(SaveInTransaction(*zone));
   EXPECT_EQ(CountRows(L"zone_proxies", L"object_id", zone->getId()), 0);
   zone->addProxy(*proxy);
   // Finishes a save without writing anything, which clears the pending changes, including the one
   // from addProxy. The next line then marks only the properties, so the following save has no
   // class data to write.
   zone->endSave(zone->beginSave());
   zone->setModified(CHANGE_PROPERTIES, false);
   ASSERT_TRUE(SaveInTransaction(*zone));
   // The proxy row is written even though the zone's class data was not marked as changed.
   EXPECT_EQ(CountRows(L"zone_proxies", L"object_id", zone->getId()), 1);
}

TEST_F(ZonePersistenceTest, ADeletedZoneTakesItsCredentialAndPortRows)
{
   auto zone = Insert(std::make_shared<Zone>(9, L"gone"));
   ASSERT_TRUE(SaveInTransaction(*zone));
   // Templates with the UIN left open. Note that ssh_credentials names its column zone_uin while
   // the others use zone.
   const wchar_t *rows[] = {
       L"INSERT INTO shared_secrets (zone,id,secret) VALUES (%d,1,'s')",
       L"INSERT INTO snmp_communities (zone,id,community) VALUES (%d,1,'public')",
       L"INSERT INTO usm_credentials (zone,id,user_name,auth_method,priv_method) VALUES (%d,1,'u',0,0)",
       L"INSERT INTO ssh_credentials (zone_uin,id,login,key_id) VALUES (%d,1,'root',0)",
       L"INSERT INTO well_known_ports (tag,zone,id,port) VALUES ('ssh',%d,1,22)",
   };
   for (const wchar_t *row : rows)
   {
      // Rows for UIN 10 are the control: no zone object is needed for them, and they must outlive
      // the deletion of zone 9.
      for (int uin : {9, 10})
      {
         wchar_t sql[256];
         swprintf(sql, 256, row, uin);
         ExecuteSQL(sql);
      }
   }
   ASSERT_TRUE(DeleteInTransaction(*zone));
   for (const wchar_t *table : {L"shared_secrets WHERE zone=", L"snmp_communities WHERE zone=", L"usm_credentials WHERE zone=",
                                L"ssh_credentials WHERE zone_uin=", L"well_known_ports WHERE zone="})
   {
      for (int uin : {9, 10})
      {
         std::wstring query = std::wstring(L"SELECT count(*) FROM ") + table + std::to_wstring(uin);
         // Nothing is left for 9, and the single row for 10 is untouched. A deletion without the
         // zone condition would fail on the second value.
         EXPECT_EQ(QueryValue(query.c_str()), (uin == 9) ? L"0" : L"1") << testing::PrintToString(std::wstring(table));
      }
   }
   EXPECT_EQ(CountRows(L"zones", L"id", zone->getId()), 0);
}

TEST_F(ZonePersistenceTest, AZoneWithoutItsRowDoesNotLoad)
{
   auto zone = Insert(std::make_shared<Zone>(9, L"rowless"));
   ASSERT_TRUE(SaveInTransaction(*zone));
   std::wstring id = std::to_wstring(zone->getId());
   // Only the row in zones goes; the rest of what the save wrote stays, so the load fails for this
   // one reason.
   ExecuteSQL((L"DELETE FROM zones WHERE id=" + id).c_str());
   LogCapture log(4);
   StatementCache cache;
   PooledConnection hdb;
   // Loads into a new, empty zone object, so the zone still in the store cannot stand in for the
   // missing row.
   EXPECT_FALSE(std::make_shared<Zone>()->loadFromDatabase(hdb, zone->getId(), cache.slots));
   // The failure has to be logged exactly once and name the object's id.
   EXPECT_EQ(log.messagesStartingWith(L"D [obj.init] Cannot load zone object " + id + L" - missing record in \"zones\" table").size(), 1u)
       << log.dump();
}
