// Clusters across a restart of the object store: type, zone, members,
// synchronisation networks, resources with their owners and the binding
// settings saved by the syncer and loaded again, and deleted with the
// cluster; a stored member that no longer exists keeps the
// whole cluster out, unless the cluster is marked deleted, which loads
// without its lists; stored masks cut to their family's range; a save of
// the resources alone writes only their rows.
// Runs on SQLite and on the PostgreSQL test server.
#include "cluster-test-objects.h"
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "store-restart.h"

#include <ovcore-classes-cluster.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-lookup.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
const wchar_t MEMBER_FILTER[] = L"return $node.role == \"db\";";

class ClusterPersistenceTest : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   void TearDown() override
   {
      ResetObjectStore();
      ClearTables({L"object_properties", L"acl", L"nodes", L"clusters", L"cluster_members", L"cluster_sync_subnets", L"cluster_resources",
                   L"auto_bind_target"});
   }

   // A cluster of type 3 in zone 0 with two members, an IPv4 and an IPv6
   // synchronisation network and two resources, one held by a member; the
   // resources in the order of their identifiers, which both databases
   // return their rows in; filter 0 binds and unbinds.
   std::shared_ptr<Cluster> makeCluster()
   {
      auto cluster = Insert(std::make_shared<Cluster>(L"pair", 0));
      first = Insert(std::make_shared<Node>(L"db-1", Address(L"10.30.0.1"), 0));
      second = Insert(std::make_shared<Node>(L"db-2", Address(L"10.30.0.2"), 0));
      EXPECT_TRUE(cluster->addNode(first));
      EXPECT_TRUE(cluster->addNode(second));
      OVCPMessage msg;
      msg.setField(VID_CLUSTER_TYPE, static_cast<uint32_t>(3));
      EXPECT_EQ(cluster->modifyFromMessage(msg, nullptr), 0u);
      cluster->addSyncNetwork(Address(L"192.168.30.0", 24));
      cluster->addSyncNetwork(Address(L"fd00:30::", 64));
      cluster->addResource({2, L"web", Address(L"fd00:31::10"), 0});
      cluster->addResource({7, L"database \u00e9", Address(L"10.30.0.100"), first->getId()});
      cluster->setAutoBindFilter(0, MEMBER_FILTER);
      cluster->setAutoBindFlags(3);
      cluster->setModified(CHANGE_ALL, false);
      return cluster;
   }

   std::shared_ptr<Node> first;
   std::shared_ptr<Node> second;
};
} // namespace

TEST_F(ClusterPersistenceTest, AllFourTablesComeBackAfterARestart)
{
   ASSERT_TRUE(RestartObjectStore());
   std::shared_ptr<Cluster> cluster = makeCluster();
   uint32_t id = cluster->getId();
   std::wstring resources = ResourcesText(*cluster);
   SaveEverything();
   cluster.reset();

   ASSERT_TRUE(RestartObjectStore());
   auto loaded = std::dynamic_pointer_cast<Cluster>(FindObjectById(id, OBJECT_CLUSTER));
   ASSERT_NE(loaded, nullptr);
   EXPECT_EQ(loaded->getClusterType(), 3u);
   EXPECT_EQ(loaded->getZoneUIN(), 0);
   EXPECT_TRUE(loaded->isDirectChild(first->getId()));
   EXPECT_TRUE(loaded->isDirectChild(second->getId()));
   EXPECT_EQ(ResourcesText(*loaded), resources);
   EXPECT_TRUE(loaded->isResourceOnNode(7, first->getId()));
   for (const auto &[address, inside] : {std::make_pair(L"192.168.30.77", true), std::make_pair(L"192.168.31.1", false),
                                         std::make_pair(L"fd00:30::1:2", true), std::make_pair(L"fd00:32::1", false)})
      EXPECT_EQ(loaded->isSyncAddr(Address(address)), inside) << Narrow(address);
   ASSERT_NE(loaded->getAutoBindFilterSource(0), nullptr);
   EXPECT_STREQ(loaded->getAutoBindFilterSource(0)->cstr(), MEMBER_FILTER);
   EXPECT_EQ(loaded->getAutoBindFilterSource(1), nullptr);
   EXPECT_EQ(loaded->getAutoBindFlags(), 3u);
   EXPECT_EQ(loaded->getModified(), 0u) << "loading marks nothing modified";

   for (const std::shared_ptr<Node> &member : {first, second})
      NetObj::unlinkObjects(loaded, member);
   loaded->deleteObject(nullptr);
   SaveEverything();
   EXPECT_EQ(CountRows(L"clusters", L"id", id), 0);
   EXPECT_EQ(CountRows(L"auto_bind_target", L"object_id", id), 0);
}

TEST_F(ClusterPersistenceTest, AStoredMemberThatDoesNotExistKeepsTheClusterOut)
{
   std::shared_ptr<Cluster> cluster = makeCluster();
   ASSERT_TRUE(SaveInTransaction(*cluster));
   ASSERT_TRUE(SaveInTransaction(*first));
   ASSERT_TRUE(SaveInTransaction(*second));
   std::wstring id = std::to_wstring(cluster->getId());
   ExecuteSQL((L"INSERT INTO cluster_members (cluster_id,node_id) VALUES (" + id + L",999999)").c_str());
   cluster.reset();

   LogCapture log;
   ASSERT_TRUE(RestartObjectStore());
   EXPECT_EQ(FindObjectById(std::stoul(id), OBJECT_CLUSTER), nullptr);
   EXPECT_EQ(log.messagesStartingWith(L"E [obj.init] Inconsistent database: cluster object pair [" + id +
                                      L"] has reference to non-existent node object [999999]")
                 .size(),
             1u)
       << log.dump();
   EXPECT_EQ(log.count(L"Failed to load cluster object with ID " + id), 1u) << log.dump();
   // No member keeps a link to the cluster that did not load.
   for (uint32_t nodeId : {first->getId(), second->getId()})
   {
      std::shared_ptr<NetObj> node = FindObjectById(nodeId, OBJECT_NODE);
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->getParentsCount(OBJECT_CLUSTER), 0);
   }
}

TEST_F(ClusterPersistenceTest, ASaveOfTheResourcesAloneWritesOnlyTheirRows)
{
   std::shared_ptr<Cluster> cluster = makeCluster();
   ASSERT_TRUE(SaveInTransaction(*cluster));
   uint32_t id = cluster->getId();
   ExecuteSQL((L"DELETE FROM clusters WHERE id=" + std::to_wstring(id)).c_str());
   ExecuteSQL((L"DELETE FROM cluster_members WHERE cluster_id=" + std::to_wstring(id)).c_str());
   ExecuteSQL((L"DELETE FROM cluster_sync_subnets WHERE cluster_id=" + std::to_wstring(id)).c_str());
   cluster->endSave(cluster->beginSave());
   cluster->addResource({9, L"mail", Address(L"10.30.0.101"), 0});
   cluster->setModified(CHANGE_CLUSTER_RESOURCES, false);
   ASSERT_TRUE(SaveInTransaction(*cluster));
   EXPECT_EQ(CountRows(L"cluster_resources", L"cluster_id", id), 3);
   EXPECT_EQ(CountRows(L"clusters", L"id", id), 0);
   EXPECT_EQ(CountRows(L"cluster_members", L"cluster_id", id), 0);
   EXPECT_EQ(CountRows(L"cluster_sync_subnets", L"cluster_id", id), 0);
}

TEST_F(ClusterPersistenceTest, AClusterMarkedDeletedLoadsWithoutMembersNetworksOrResources)
{
   std::shared_ptr<Cluster> cluster = makeCluster();
   for (NetObj *object : {static_cast<NetObj *>(cluster.get()), static_cast<NetObj *>(first.get()), static_cast<NetObj *>(second.get())})
      ASSERT_TRUE(SaveInTransaction(*object));
   std::wstring id = std::to_wstring(cluster->getId());
   ExecuteSQL((L"UPDATE object_properties SET is_deleted=1 WHERE object_id=" + id).c_str());
   // Not even read: it would fail the load of a live cluster.
   ExecuteSQL((L"INSERT INTO cluster_members (cluster_id,node_id) VALUES (" + id + L",999999)").c_str());
   cluster.reset();

   ASSERT_TRUE(RestartObjectStore());
   // A deleted object is only in the index of all objects.
   auto loaded = std::dynamic_pointer_cast<Cluster>(FindObjectById(std::stoul(id)));
   ASSERT_NE(loaded, nullptr);
   EXPECT_TRUE(loaded->isDeleted());
   EXPECT_EQ(loaded->getClusterType(), 3u);
   EXPECT_EQ(loaded->getChildrenCount(-1), 0);
   EXPECT_EQ(ResourcesText(*loaded), L"");
   EXPECT_FALSE(loaded->isSyncAddr(Address(L"192.168.30.77")));
}

TEST_F(ClusterPersistenceTest, AStoredMaskBeyondItsFamilysRangeIsCutToIt)
{
   auto cluster = Insert(std::make_shared<Cluster>(L"masks", 0));
   ASSERT_TRUE(SaveInTransaction(*cluster));
   std::wstring id = std::to_wstring(cluster->getId());
   ExecuteSQL((L"INSERT INTO cluster_sync_subnets (cluster_id,subnet_addr,subnet_mask) VALUES (" + id + L",'10.50.0.7',40)").c_str());
   ExecuteSQL((L"INSERT INTO cluster_sync_subnets (cluster_id,subnet_addr,subnet_mask) VALUES (" + id + L",'fd00:50::7',200)").c_str());
   cluster.reset();

   ASSERT_TRUE(RestartObjectStore());
   auto loaded = std::dynamic_pointer_cast<Cluster>(FindObjectById(std::stoul(id), OBJECT_CLUSTER));
   ASSERT_NE(loaded, nullptr);
   for (const auto &[address, inside] : {std::make_pair(L"10.50.0.7", true), std::make_pair(L"10.50.0.8", false),
                                         std::make_pair(L"fd00:50::7", true), std::make_pair(L"fd00:50::8", false)})
      EXPECT_EQ(loaded->isSyncAddr(Address(address)), inside) << Narrow(address);
}
