// What a node's proxies learn of its data collection: the syncs a change
// schedules, the deferred upload to the test agent, the removal of the
// agent's configuration (command 318), and the node's communication map
// with tunnels, zone proxies and nodes that proxy for each other.
#include "log-capture.h"
#include "node-read-fixture.h"
#include "test-agent.h"

#include <ovcore-classes-zone.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-topology-map-objects.h>
#include <ovcp-codes.h>

#include <memory>
#include <string>

namespace
{
// Makes an agent item that is collected through another node when sourceNode is an object id; a
// test sets 0 to end that.
DCItem *AgentItem(uint32_t itemId, const std::shared_ptr<Node> &owner, uint32_t sourceNode)
{
   auto item = new DCItem(itemId, L"System.Uptime", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_CUSTOM, L"3600",
                          DCI_RETENTION_DEFAULT, nullptr, owner);
   item->setSourceNode(sourceNode);
   return item;
}

// Syncs are counted from the log. The source node gets one when an item starts to name it and one
// more when the last item stops, after which further changes leave it alone.
TEST_F(NodeReadTest, ADataCollectionChangeTellsTheProxiesAndEverySourceNodeOldOrNew)
{
   auto snmpProxy = Insert(std::make_shared<ReadNode>(L"snmp-proxy", Address(L"10.2.0.1"), 0));
   auto source = Insert(std::make_shared<ReadNode>(L"source", Address(L"10.2.0.2"), 0));
   auto device = Insert(std::make_shared<ReadNode>(L"device", Address(L"10.2.0.3"), 0));
   device->setProxy(ProxyKind::SNMP, snmpProxy->getId());
   LogCapture log(5);
   // The text ends with the blank and bracket after the name, so a node whose name merely begins
   // the same way is not counted.
   auto syncsFor = [&log](const wchar_t *role, const std::shared_ptr<ReadNode> &node)
   { return log.count(std::wstring(L"scheduling data collection sync for ") + role + L" " + node->getName() + L" ["); };

   ASSERT_TRUE(device->addDCObject(AgentItem(9001, device, source->getId()), false, false));
   EXPECT_GE(syncsFor(L"SNMP proxy", snmpProxy), 1u);
   // Kept as a baseline, since one change may log more than one sync. The later checks compare
   // with it instead of expecting a fixed number.
   size_t sourceSyncs = syncsFor(L"source node", source);
   EXPECT_GE(sourceSyncs, 1u);

   // The last item naming the source stops doing so: the source still
   // drops what it cached.
   device->getDCObjectById(9001, 0, true)->setSourceNode(0);
   // Changing the item's source node does not by itself satisfy the check below; this call makes
   // the node compare its sources. The source is now only among the old ones and is still told.
   device->onDataCollectionChange();
   EXPECT_GT(syncsFor(L"source node", source), sourceSyncs);
   sourceSyncs = syncsFor(L"source node", source);
   // By now the source is in neither the old nor the new list, so the count has to stay where it
   // was.
   device->onDataCollectionChange();
   EXPECT_EQ(syncsFor(L"source node", source), sourceSyncs) << "no longer a source";
}

TEST_F(NodeReadTest, AScheduledSyncUploadsOnceOnTheAgentLink)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto node = agentNode(L"host", agent.port());

   // A link made by the sync sends the configuration in its own set-up.
   node->scheduleDataCollectionSyncWithAgent();
   // Called directly, in place of waiting for the deferred run. The pending count has to be back
   // at 0 afterwards, or the request would still look outstanding.
   node->dataCollectionSyncCallback();
   EXPECT_EQ(node->getPendingAgentSyncCount(), 0u);
   // Exactly one: the upload made while the link is set up has to count as the sync, without a
   // second one after it.
   EXPECT_EQ(agent.countReceived(CMD_DATA_COLLECTION_CONFIG), 1u);

   // On the kept link it is sent again.
   node->scheduleDataCollectionSyncWithAgent();
   node->dataCollectionSyncCallback();
   EXPECT_EQ(agent.countReceived(CMD_DATA_COLLECTION_CONFIG), 2u);
   agent.stop();
}

// The sync fails at clock time 1000000 and records it. The agent is then back, yet a connection is
// refused while the clock stands still; at 1000031 it is made.
TEST_F(NodeReadTest, AnAgentThatDoesNotAnswerIsNotAskedAgainWithinHalfAMinute)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   // Starting and stopping the agent yields a port number on which nothing answers now and on
   // which the agent can be started again later.
   uint16_t port = agent.port();
   agent.stop();
   auto node = agentNode(L"silent", port);
   node->scheduleDataCollectionSyncWithAgent();
   node->dataCollectionSyncCallback();
   // A failed sync also leaves nothing pending.
   EXPECT_EQ(node->getPendingAgentSyncCount(), 0u);

   ASSERT_TRUE(agent.start(port));
   EXPECT_EQ(node->getAgentConnection(), nullptr) << "the failure time was recorded";
   s_now += 31;
   EXPECT_NE(node->getAgentConnection(), nullptr);
   agent.stop();
}

TEST_F(NodeReadTest, TheAgentsConfigurationIsRemovedOnRequest)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto node = agentNode(L"host", agent.port());
   std::shared_ptr<AgentConnectionEx> connection = node->getAgentConnection();
   ASSERT_NE(connection, nullptr);
   LogCapture log;
   // The method gets a bare pointer, so the shared pointer above has to stay alive until it
   // returns.
   node->clearDataCollectionConfigFromAgent(connection.get());
   EXPECT_EQ(agent.countReceived(CMD_CLEAN_AGENT_DCI_CONFIGURATION), 1u);
   // The count shows that the request reached the agent; this text shows that the node also took
   // the reply as a success.
   EXPECT_TRUE(log.contains(L"Node::clearDataCollectionConfigFromAgent: DCI configuration successfully removed from node host [" +
                            std::to_wstring(node->getId()) + L"]"))
       << log.dump();
   agent.stop();
}

// Puts a management server into zone 0, at which the direct channels of a map end. The server
// needs both its capability bit and the global id.
class CommunicationMapTest : public NodeReadTest
{
 protected:
   void SetUp() override
   {
      NodeReadTest::SetUp();
      server = Insert(std::make_shared<ReadNode>(L"server", InetAddress::LOOPBACK, 0));
      server->setCapabilities(NC_IS_LOCAL_MGMT);
      g_dwMgmtNode = server->getId();
   }

   // The type is part of the look-up because one pair of nodes can have several links, such as a
   // tunnel and a normal one. Null means there is none of that type.
   static const ObjLink *link(const NetworkMapObjectList &map, const std::shared_ptr<Node> &a, const std::shared_ptr<Node> &b, int type)
   {
      return map.getLink(a->getId(), b->getId(), type);
   }

   std::shared_ptr<ReadNode> server;
};

// The name of the normal link lists the channels that go straight to the server. With a tunnel the
// agent has a link of its own and is missing from that list; without one, "Agent" heads it.
TEST_F(CommunicationMapTest, ATunnelledNodeWithoutProxiesNamesItsDirectChannels)
{
   auto device = Insert(std::make_shared<ReadNode>(L"device", Address(L"10.3.0.1"), 0));
   // A random id is enough, since the map only has to know that a tunnel is set.
   device->setTunnelId(uuid::generate(), nullptr);
   std::shared_ptr<NetworkMapObjectList> map = device->buildInternalCommunicationTopology();
   EXPECT_EQ(map->getObjectCount(), 2);
   ASSERT_NE(link(*map, device, server, LINK_TYPE_AGENT_TUNNEL), nullptr);
   EXPECT_STREQ(link(*map, device, server, LINK_TYPE_AGENT_TUNNEL)->name.cstr(), L"Agent tunnel");
   ASSERT_NE(link(*map, device, server, LINK_TYPE_NORMAL), nullptr);
   EXPECT_STREQ(link(*map, device, server, LINK_TYPE_NORMAL)->name.cstr(), L"ICMP SNMP SSH");

   // Without the tunnel the agent goes direct as well.
   auto plain = Insert(std::make_shared<ReadNode>(L"plain", Address(L"10.3.0.2"), 0));
   map = plain->buildInternalCommunicationTopology();
   ASSERT_NE(link(*map, plain, server, LINK_TYPE_NORMAL), nullptr);
   EXPECT_STREQ(link(*map, plain, server, LINK_TYPE_NORMAL)->name.cstr(), L"Agent ICMP SNMP SSH");
}

// The same node is the device's SNMP proxy by its own setting and a proxy of its zone. Only the
// zone proxy link may be drawn, or the map would show one path twice.
TEST_F(CommunicationMapTest, AnSnmpProxyThatIsAZoneProxyIsDrawnOnceAsZoneProxy)
{
   SetServerFlag(AF_ENABLE_ZONING);
   auto zone = Insert(std::make_shared<AvailableProxiesZone>(7, L"branch"));
   auto proxy = Insert(std::make_shared<ReadNode>(L"zone-proxy", Address(L"10.7.0.1"), 7));
   zone->addProxy(*proxy);
   zone->markAllAvailable();
   auto device = Insert(std::make_shared<ReadNode>(L"device", Address(L"10.7.0.9"), 7));
   device->setProxy(ProxyKind::SNMP, proxy->getId());

   std::shared_ptr<NetworkMapObjectList> map = device->buildInternalCommunicationTopology();
   ASSERT_NE(link(*map, device, proxy, LINK_TYPE_ZONE_PROXY), nullptr);
   EXPECT_STREQ(link(*map, device, proxy, LINK_TYPE_ZONE_PROXY)->name.cstr(), L"Zone proxy");
   EXPECT_EQ(link(*map, device, proxy, LINK_TYPE_SNMP_PROXY), nullptr);
   EXPECT_EQ(link(*map, device, server, LINK_TYPE_NORMAL), nullptr) << "the server is in another zone";
}

// The walk goes from the first node to the second, its agent proxy, whose own agent proxy is the
// first again. It has to stop there, as it would otherwise go round without end.
TEST_F(CommunicationMapTest, NodesThatProxyForEachOtherDoNotLoop)
{
   auto first = Insert(std::make_shared<ReadNode>(L"first", Address(L"10.3.1.1"), 0));
   auto second = Insert(std::make_shared<ReadNode>(L"second", Address(L"10.3.1.2"), 0));
   first->setProxy(ProxyKind::AGENT, second->getId());
   second->setProxy(ProxyKind::AGENT, first->getId());
   first->setProxy(ProxyKind::SNMP, second->getId());

   NetworkMapObjectList map;
   // The first and second nodes are to be joined by two links, one for the agent and one for SNMP.
   map.setAllowDuplicateLinks(true);
   first->populateInternalCommunicationTopologyMap(&map, first->getId(), false, true);
   // The two nodes and the server, each entered once although the walk meets the first node again.
   EXPECT_EQ(map.getObjectCount(), 3);
   ASSERT_NE(link(map, first, second, LINK_TYPE_AGENT_PROXY), nullptr);
   ASSERT_NE(link(map, first, second, LINK_TYPE_SNMP_PROXY), nullptr);
   // Agent and SNMP go through the second node, so just these two channels are left as direct
   // ones.
   EXPECT_STREQ(link(map, first, server, LINK_TYPE_NORMAL)->name.cstr(), L"ICMP SSH");
   // Counted over all links of the map, because a look-up from first to second might miss a link
   // drawn the other way.
   int agentProxyLinks = 0;
   for (const ObjLink &l : map.getLinks())
      agentProxyLinks += (l.type == LINK_TYPE_AGENT_PROXY) ? 1 : 0;
   EXPECT_EQ(agentProxyLinks, 1) << "the way back from the second node ends at the root";
}
} // namespace
