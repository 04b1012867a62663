// VPN connectors: their local and remote networks with their counts in
// client messages (the remote ones right after the local ones), a change
// that gives only one count, JSON, the address tests and the peer's
// address, and the connector saved by the syncer and loaded by a restart
// of the object store below its node, on a database made by the creation
// script: a SQLite file, then the PostgreSQL test server.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "store-restart.h"

#include <ovcore-classes-vpnconnector.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-lookup.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <jansson.h>

#include <string>
#include <vector>

namespace
{
class VPNConnectorTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      ASSERT_TRUE(RestartObjectStore());
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      node = Insert(std::make_shared<Node>(L"branch-gw", Address(L"10.40.0.1"), 0));
      peer = Insert(std::make_shared<Node>(L"hq-gw", Address(L"10.50.0.1"), 0));
      connector = Insert(std::make_shared<VPNConnector>(false));
      connector->setName(L"to-hq");
      NetObj::linkObjects(node, connector);
   }
   void TearDown() override
   {
      connector.reset();
      node.reset();
      peer.reset();
      ResetObjectStore();
      ClearTables({L"object_properties", L"acl", L"nodes", L"vpn_connectors", L"vpn_connector_networks"});
   }

   // Peer gateway and networks as a client sends them; a count of -1 is left out.
   static OVCPMessage change(uint32_t peerId, const std::vector<const wchar_t *> &local, const std::vector<const wchar_t *> &remote,
                             int localCount, int remoteCount)
   {
      OVCPMessage msg;
      msg.setField(VID_PEER_GATEWAY, peerId);
      if (localCount >= 0)
         msg.setField(VID_NUM_LOCAL_NETS, static_cast<int32_t>(localCount));
      if (remoteCount >= 0)
         msg.setField(VID_NUM_REMOTE_NETS, static_cast<int32_t>(remoteCount));
      uint32_t fieldId = VID_LIST_BASE;
      for (const wchar_t *network : local)
         msg.setField(fieldId++, Network(network));
      for (const wchar_t *network : remote)
         msg.setField(fieldId++, Network(network));
      return msg;
   }
   // "address/prefix"
   static InetAddress Network(const wchar_t *text)
   {
      std::wstring network(text);
      size_t slash = network.find(L'/');
      return Address(network.substr(0, slash).c_str(), std::stoi(network.substr(slash + 1)));
   }
   static std::vector<std::wstring> texts(const std::vector<InetAddress> &networks)
   {
      std::vector<std::wstring> result;
      for (const InetAddress &network : networks)
         result.push_back(std::wstring(network.toString().cstr()) + L"/" + std::to_wstring(network.getMaskBits()));
      return result;
   }
   void configure()
   {
      OVCPMessage msg = change(peer->getId(), {L"10.40.0.0/16", L"fd00:40::/48"}, {L"10.50.0.0/24"}, 2, 1);
      ASSERT_EQ(connector->modifyFromMessage(msg, nullptr), 0u);
   }

   std::shared_ptr<Node> node;
   std::shared_ptr<Node> peer;
   std::shared_ptr<VPNConnector> connector;
};
} // namespace

TEST_F(VPNConnectorTest, ClientsSeeTheRemoteNetworksRightAfterTheLocalOnes)
{
   configure();
   OVCPMessage shown;
   connector->fillMessage(&shown, 0, true);
   EXPECT_EQ(shown.getFieldAsUInt32(VID_PEER_GATEWAY), peer->getId());
   EXPECT_EQ(shown.getFieldAsInt32(VID_NUM_LOCAL_NETS), 2);
   EXPECT_EQ(shown.getFieldAsInt32(VID_NUM_REMOTE_NETS), 1);
   EXPECT_EQ(shown.getFieldAsInetAddress(VID_LIST_BASE + 1).toString(), String(L"fd00:40::"));
   InetAddress firstRemote = shown.getFieldAsInetAddress(VID_LIST_BASE + 2);
   EXPECT_EQ(firstRemote.toString(), String(L"10.50.0.0"));
   EXPECT_EQ(firstRemote.getMaskBits(), 24);

   json_t *json = connector->toJson(0);
   EXPECT_EQ(json_integer_value(json_object_get(json, "peerGateway")), peer->getId());
   EXPECT_EQ(json_array_size(json_object_get(json, "localNetworks")), 2u);
   EXPECT_EQ(json_array_size(json_object_get(json, "remoteNetworks")), 1u);
   json_decref(json);

   EXPECT_TRUE(connector->isLocalAddr(InetAddress::parse("10.40.7.7")));
   EXPECT_TRUE(connector->isLocalAddr(InetAddress::parse("fd00:40::9")));
   EXPECT_FALSE(connector->isLocalAddr(InetAddress::parse("10.50.0.7")));
   EXPECT_TRUE(connector->isRemoteAddr(InetAddress::parse("10.50.0.7")));
   EXPECT_FALSE(connector->isRemoteAddr(InetAddress::parse("10.50.1.7")));
   EXPECT_EQ(connector->getParentNode(), node);
}

TEST_F(VPNConnectorTest, BothCountsAreNeededToReplaceTheLists)
{
   configure();
   struct Case
   {
      int localCount;
      int remoteCount;
      std::vector<std::wstring> local;
      std::vector<std::wstring> remote;
   };
   const Case cases[] = {
       {1, -1, {L"10.40.0.0/16", L"fd00:40::/48"}, {L"10.50.0.0/24"}},
       {-1, 1, {L"10.40.0.0/16", L"fd00:40::/48"}, {L"10.50.0.0/24"}},
       {1, 1, {L"172.16.0.0/12"}, {L"192.168.9.0/24"}},
       {0, 0, {}, {}},
   };
   for (const Case &c : cases)
   {
      OVCPMessage msg = change(peer->getId(), {L"172.16.0.0/12"}, {L"192.168.9.0/24"}, c.localCount, c.remoteCount);
      ASSERT_EQ(connector->modifyFromMessage(msg, nullptr), 0u);
      EXPECT_EQ(texts(connector->getLocalNetworks()), c.local) << c.localCount << "/" << c.remoteCount;
      EXPECT_EQ(texts(connector->getRemoteNetworks()), c.remote) << c.localCount << "/" << c.remoteCount;
   }
}

TEST_F(VPNConnectorTest, ThePeersAddressIsInvalidOnceItsNodeIsGone)
{
   configure();
   EXPECT_EQ(connector->getPeerGatewayAddr().toString(), String(L"10.50.0.1"));
   peer->deleteObject();
   peer.reset();
   EXPECT_FALSE(connector->getPeerGatewayAddr().isValid());
}

TEST_F(VPNConnectorTest, AConnectorComesBackBelowItsNodeWithItsNetworks)
{
   configure();
   uint32_t connectorId = connector->getId();
   uint32_t nodeId = node->getId();
   uint32_t peerId = peer->getId();
   SaveEverything();
   EXPECT_EQ(CountRows(L"vpn_connector_networks", L"vpn_id", connectorId), 3);
   // A prefix stored beyond the family's width loads clamped to it.
   ExecuteSQL(
       (L"UPDATE vpn_connector_networks SET ip_netmask=40 WHERE ip_addr='10.50.0.0' AND vpn_id=" + std::to_wstring(connectorId)).c_str());
   connector.reset();
   node.reset();
   peer.reset();

   ASSERT_TRUE(RestartObjectStore());
   auto loaded = std::dynamic_pointer_cast<VPNConnector>(FindObjectById(connectorId, OBJECT_VPNCONNECTOR));
   ASSERT_NE(loaded, nullptr);
   EXPECT_STREQ(loaded->getName(), L"to-hq");
   ASSERT_NE(loaded->getParentNode(), nullptr);
   EXPECT_EQ(loaded->getParentNode()->getId(), nodeId);
   EXPECT_EQ(loaded->getPeerGateway(), peerId);
   EXPECT_EQ(texts(loaded->getLocalNetworks()), (std::vector<std::wstring>{L"10.40.0.0/16", L"fd00:40::/48"}));
   EXPECT_EQ(texts(loaded->getRemoteNetworks()), (std::vector<std::wstring>{L"10.50.0.0/32"}));
   OVCPMessage shown;
   loaded->fillMessage(&shown, 0, true);
   EXPECT_EQ(shown.getFieldAsInt32(VID_NUM_LOCAL_NETS), 2);
   EXPECT_EQ(shown.getFieldAsInt32(VID_NUM_REMOTE_NETS), 1);

   ASSERT_TRUE(DeleteInTransaction(*loaded));
   EXPECT_EQ(CountRows(L"vpn_connectors", L"id", connectorId), 0);
   EXPECT_EQ(CountRows(L"vpn_connector_networks", L"vpn_id", connectorId), 0);
}

TEST_F(VPNConnectorTest, AConnectorWithoutItsNodeOrRowDoesNotLoad)
{
   configure();
   ASSERT_TRUE(SaveInTransaction(*connector));
   struct Case
   {
      const char *description;
      std::wstring sql;
      std::wstring logged;
   };
   const Case cases[] = {
       {"a node that does not exist", L"UPDATE vpn_connectors SET node_id=99999 WHERE id=" + std::to_wstring(connector->getId()),
        L"E [obj.init] Inconsistent database: VPN connector to-hq [" + std::to_wstring(connector->getId()) +
            L"] linked to non-existent node [99999]"},
       {"no row", L"DELETE FROM vpn_connectors WHERE id=" + std::to_wstring(connector->getId()), L""},
   };
   for (const Case &c : cases)
   {
      ExecuteSQL(c.sql.c_str());
      LogCapture log;
      StatementCache cache;
      PooledConnection hdb;
      EXPECT_FALSE(std::make_shared<VPNConnector>()->loadFromDatabase(hdb, connector->getId(), cache.slots)) << c.description;
      if (!c.logged.empty())
      {
         EXPECT_EQ(log.messagesStartingWith(c.logged).size(), 1u) << log.dump();
      }
   }
}
