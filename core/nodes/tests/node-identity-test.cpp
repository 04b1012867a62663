// What a node is called and what it is: names from its agent through the
// name checks, its type from the agent, the primary address moving its
// fake interface, clusters joined and left by their rules, and the
// sysObjectID a failed read does not overwrite.
#include "nodes/node-conf-poll-internal.h"
#include "python-snmp-peer.h"
#include "reconcile-fixture.h"
#include "snmp-peer.h"
#include "test-agent.h"

#include <ovcore-classes-cluster.h>
#include <ovcore-classes-interface.h>
#include <ovcore-events-codes.h>

#include <fstream>
#include <unistd.h>

namespace
{
using Identity = ReconcileTest;

// The test snmpd gives the node its sysObjectID; then one agent that has
// no such object, and the test snmpd under a community it ignores, leave it.
TEST_F(Identity, AFailedSysObjectIdReadKeepsTheStoredOne)
{
   REQUIRE_SNMP_PEER();
   const std::string ticksFile = "/tmp/ovuptime-oid-" + std::to_string(getpid());
   std::ofstream(ticksFile) << 0;
   PythonSnmpPeer withoutObjectId(UPTIME_AGENT, {ticksFile});
   ASSERT_NE(withoutObjectId.port(), 0);
   auto node = Insert(std::make_shared<Node>(L"snmp", InetAddress::LOOPBACK, 0));
   node->setSnmpVersion(SNMP_VERSION_2C);
   ASSERT_TRUE(NodeConfPollSteps::updateSnmpObjectId(*node, SnmpPeer::get().community(SNMP_VERSION_2C).get()));
   const SNMP_ObjectId stored = node->getSnmpObjectId();
   ASSERT_GT(stored.length(), 2u);

   std::unique_ptr<SNMP_UDPTransport> failing[] = {SnmpPeer::get().community(SNMP_VERSION_2C, "public", withoutObjectId.port()),
                                                   SnmpPeer::get().community(SNMP_VERSION_2C, "no-such-community")};
   for (const std::unique_ptr<SNMP_UDPTransport> &transport : failing)
   {
      EXPECT_FALSE(NodeConfPollSteps::updateSnmpObjectId(*node, transport.get()));
      EXPECT_TRUE(node->getSnmpObjectId().equals(stored));
   }
   unlink(ticksFile.c_str());
}

TEST_F(Identity, AgentNamesPassTheNameChecks)
{
   struct Case
   {
      const char *hostname;
      bool fullNames;
      const wchar_t *result; // null: not resolved
   } cases[] = {
       {"test-host", false, L"test-host"},
       {"_gateway", false, nullptr},
       {"db1.example.org", false, L"db1"},
       {"db1.example.org", true, L"db1.example.org"},
   };
   for (const Case &c : cases)
   {
      TestAgent agent;
      agent.config().options["value:System.Hostname"] = c.hostname;
      ASSERT_TRUE(agent.start());
      SetServerFlag(AF_USE_FQDN_FOR_NODE_NAMES, c.fullNames);
      auto node = agentNode(L"10.1.1.1", agent.port());
      wchar_t name[64];
      const wchar_t *method = nullptr;
      bool resolved = node->resolveName(false, name, &method);
      EXPECT_EQ(resolved, c.result != nullptr) << c.hostname;
      if (resolved)
      {
         EXPECT_STREQ(name, c.result);
         EXPECT_STREQ(method, L"agent");
      }
      wchar_t dnsOnly[64];
      EXPECT_FALSE(node->resolveName(true, dnsOnly, &method)) << "only DNS: the agent is not asked";
      node->deleteObject();
   }
   ClearServerFlag(AF_USE_FQDN_FOR_NODE_NAMES);
}

TEST_F(Identity, TheAgentTellsPhysicalVirtualAndContainer)
{
   struct Case
   {
      const char *isVirtual;
      NodeType type;
      const wchar_t *hypervisorType;
   } cases[] = {{"0", NODE_TYPE_PHYSICAL, L""}, {"1", NODE_TYPE_VIRTUAL, L"KVM"}, {"2", NODE_TYPE_CONTAINER, L"KVM"}};
   for (const Case &c : cases)
   {
      TestAgent agent;
      agent.config().options["value:System.IsVirtual"] = c.isVirtual;
      agent.config().options["value:Hypervisor.Type"] = "KVM";
      agent.config().options["value:Hypervisor.Version"] = "8.1";
      ASSERT_TRUE(agent.start());
      auto node = agentNode(L"vm", agent.port());
      wchar_t hypervisorType[32], hypervisorInfo[256];
      EXPECT_EQ(node->detectNodeType(hypervisorType, hypervisorInfo), c.type) << c.isVirtual;
      EXPECT_STREQ(hypervisorType, c.hypervisorType);
      node->deleteObject();
   }
   auto bare = Insert(std::make_shared<Node>(L"bare", InetAddress::LOOPBACK, 0));
   wchar_t hypervisorType[32], hypervisorInfo[256];
   EXPECT_EQ(bare->detectNodeType(hypervisorType, hypervisorInfo), NODE_TYPE_UNKNOWN);
   EXPECT_STREQ(Node::typeName(NODE_TYPE_CONTAINER), L"Container");
   EXPECT_STREQ(Node::typeName(static_cast<NodeType>(9)), L"Unknown");
}

TEST_F(Identity, ANodeWithoutProtocolsMovesItsFakeInterfaceAlong)
{
   for (uint64_t capabilities : {UINT64_C(0), NC_IS_SNMP})
   {
      auto node = Insert(std::make_shared<Node>(L"host", Address(L"10.3.0.1"), 0));
      node->setCapabilities(capabilities);
      std::shared_ptr<Interface> fake = node->createNewInterface(Address(L"10.3.0.1", 0), MacAddress(static_cast<size_t>(6)), true);
      ASSERT_NE(fake, nullptr);
      node->setPrimaryIPAddress(Address(L"10.3.0.2"));
      EXPECT_EQ(fake->getIpAddressList().hasAddress(Address(L"10.3.0.2")), capabilities == 0) << capabilities;
      node->deleteObject();
   }
}

TEST_F(Identity, ClustersBindByTheirRulesAndUnbindOnlyWithRemovalOn)
{
   SetServerFlag(AF_AUTOBIND_ON_CONF_POLL);
   auto node = Insert(std::make_shared<Node>(L"member", Address(L"10.3.0.1"), 0));
   node->setPollRequestor(&log, 1);
   auto cluster = Insert(std::make_shared<Cluster>(L"db-cluster", 0));
   g_dwMgmtNode = node->getId();
   cluster->setAutoBindFilter(0, L"return true;");
   cluster->setAutoBindMode(0, true, false);
   takeEvents();
   node->updateClusterMembership();
   EXPECT_TRUE(cluster->isDirectChild(node->getId()));
   EXPECT_EQ(eventsWithCode(SYS_CLUSTER_AUTOADD).size(), 1u);

   cluster->setAutoBindFilter(0, L"return false;");
   node->updateClusterMembership();
   EXPECT_TRUE(cluster->isDirectChild(node->getId())) << "automatic removal is off";
   cluster->setAutoBindMode(0, true, true);
   node->updateClusterMembership();
   EXPECT_FALSE(cluster->isDirectChild(node->getId()));
   EXPECT_EQ(eventsWithCode(SYS_CLUSTER_AUTOREMOVE).size(), 1u);
   g_dwMgmtNode = 0;
}
} // namespace
