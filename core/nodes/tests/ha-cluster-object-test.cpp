// The server cluster object of a cluster node: made once and found again by
// the id in the metadata, with the server's node and the peer's node as
// members; a peer member first made at a loopback address takes the peer's
// address, one with a real address keeps its own.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"

#include <ovcore-classes-cluster.h>
#include <ovcore-classes-roots.h>
#include <ovcore-kernel-metadata.h>
#include <ovcore-nodes-ha-cluster.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// The cluster object is found through a global id backed by the metadata, and the server's node
// through g_dwMgmtNode. Each test starts without a stored cluster id and with one management node
// at a loopback address.
class HAClusterObjectTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      InitObjects();
      LoadClusterMode(true);
      // The stored id is deleted before the cache is loaded; in the other order the cache would
      // still offer the id of an earlier test's cluster.
      ExecuteSQL(L"DELETE FROM metadata WHERE var_name='HAClusterObjectId'");
      LoadMetaDataCache();
      managementNode = Insert(std::make_shared<Node>(L"alpha", InetAddress::parse(L"127.0.0.1"), 0));
      g_dwMgmtNode = managementNode->getId();
   }
   void TearDown() override
   {
      // These globals outlive the fixture and would name objects that the reset below removes.
      g_serverClusterObjectId = 0;
      g_dwMgmtNode = 0;
      LoadClusterMode(false);
      ResetObjectStore();
   }

   // Looks the id up afresh on each call, so comparing results from before and after an update
   // shows whether the cluster was replaced.
   std::shared_ptr<Cluster> serverCluster() { return std::static_pointer_cast<Cluster>(FindObjectById(g_serverClusterObjectId, OBJECT_CLUSTER)); }

   std::shared_ptr<Node> managementNode;
};

TEST_F(HAClusterObjectTest, IsCreatedOnceUnderTheServicesRootWithTheServersNode)
{
   // Capturing starts before the first update, so the counts below cover both calls: the second
   // must neither create a cluster nor register the member again.
   LogCapture log;
   HAUpdateClusterObject();
   std::shared_ptr<Cluster> cluster = serverCluster();
   ASSERT_NE(cluster, nullptr);
   EXPECT_STREQ(cluster->getName(), L"Orvane Server Cluster");
   EXPECT_EQ(MetaDataReadInt32(L"HAClusterObjectId", 0), static_cast<int32_t>(cluster->getId()));
   EXPECT_EQ(cluster->getParentsCount(OBJECT_SERVICEROOT), 1);
   EXPECT_EQ(managementNode->getCluster(), cluster);

   HAUpdateClusterObject();
   EXPECT_EQ(serverCluster(), cluster);
   EXPECT_EQ(log.count(L"Created server cluster object"), 1u);
   EXPECT_EQ(log.count(L"registered as member of server cluster object"), 1u);
}

TEST_F(HAClusterObjectTest, ThePeersNodeIsFoundByNameOrAddressAndLeavesLoopback)
{
   HAUpdateClusterObject();
   std::shared_ptr<Cluster> cluster = serverCluster();
   ASSERT_NE(cluster, nullptr);
   struct Case
   {
      const char *name;
      const wchar_t *address;   // the member's primary address
      const wchar_t *hostName;  // and its primary host name
      const wchar_t *peerName;
      const wchar_t *afterwards; // the member's host name after the update
   };
   const Case cases[] = {
       {"loopback member found by name", L"127.0.0.1", L"127.0.0.1", L"beta", L"node-b.example"},
       {"loopback member found by host name", L"127.0.0.1", L"node-b.example", L"other", L"node-b.example"},
       {"member with a real address keeps it", L"192.0.2.30", L"192.0.2.30", L"beta", L"192.0.2.30"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      auto peer = Insert(std::make_shared<Node>(L"beta", InetAddress::parse(c.address), 0));
      peer->setPrimaryHostName(c.hostName);
      ASSERT_TRUE(cluster->addNode(peer));
      HAUpdatePeerMember(cluster, c.peerName, L"node-b.example");
      EXPECT_STREQ(peer->getPrimaryHostName().cstr(), c.afterwards);
      // Each case adds a new node with the same name, so the old one has to leave the cluster and
      // the store or the next update could find it instead.
      cluster->removeNode(peer);
      peer->deleteObject();
   }
}

TEST_F(HAClusterObjectTest, ANodeAtThePeersAddressJoinsUnlessItHasAClusterOrTheAddressIsUnusable)
{
   HAUpdateClusterObject();
   std::shared_ptr<Cluster> cluster = serverCluster();
   ASSERT_NE(cluster, nullptr);
   // Neither node is in the server cluster yet, and the peer names passed below match no node
   // here, so the update has to find them by address.
   auto peer = Insert(std::make_shared<Node>(L"peer-node", InetAddress::parse(L"192.0.2.40"), 0));
   auto elsewhere = Insert(std::make_shared<Node>(L"elsewhere", InetAddress::parse(L"192.0.2.41"), 0));
   auto otherCluster = Insert(std::make_shared<Cluster>(L"database pair", 0));
   ASSERT_TRUE(otherCluster->addNode(elsewhere));

   LogCapture log;
   HAUpdatePeerMember(cluster, L"beta", L"192.0.2.40");
   EXPECT_EQ(peer->getCluster(), cluster);
   // The node at this address already belongs to another cluster, so it is left there and the
   // refusal is logged with that cluster's name.
   HAUpdatePeerMember(cluster, L"gamma", L"192.0.2.41");
   EXPECT_EQ(elsewhere->getCluster(), otherCluster);
   EXPECT_TRUE(log.contains(L"is a member of another cluster database pair"));
   // An unspecified, a multicast and a link-local address cannot identify a peer, so each must be
   // reported as unresolved.
   for (const wchar_t *unusable : {L"0.0.0.0", L"224.0.0.5", L"169.254.1.1"})
   {
      HAUpdatePeerMember(cluster, L"delta", unusable);
      EXPECT_TRUE(log.contains(std::wstring(L"Cannot resolve cluster peer address ") + unusable)) << unusable;
   }
   // The two members are the management node and peer-node; the refused node and the three
   // unusable addresses added nothing.
   EXPECT_EQ(cluster->getChildrenCount(OBJECT_NODE), 2);
}
} // namespace
