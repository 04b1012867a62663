// The network path check of a node that stopped answering, on small
// topologies made here: an interface peer that is a switch, forwarding
// databases, routing tables the management node's trace follows, and a
// zone proxy (the test agent on 127.0.0.1) whose agent drops the proxy link.
// The silent nodes have no access method and their interfaces no ICMP
// polling, so nothing is sent to their TEST-NET addresses.
#include "status-poll-fixture.h"

#include "fdb-snapshot.h"
#include "modbus-peer.h"
#include "test-agent.h"
#include "route-fixture.h"

#include <ovcore-classes-interface.h>
#include <ovcore-classes-zone.h>
#include <ovcore-events-codes.h>
#include <ovcore-objects-status.h>
#include <ovcore-objects.h>
#include <ovcore-kernel-settings.h>
#include <ovcore-topology-paths.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
const SystemEvent *FindEvent(const std::vector<SystemEvent> &events, uint32_t code)
{
   auto found = std::find_if(events.begin(), events.end(), [code](const SystemEvent &e) { return e.code == code; });
   return (found != events.end()) ? &*found : nullptr;
}

MacAddress Mac(uint8_t last)
{
   uint8_t bytes[6] = {0x02, 0, 0, 0, 0, last};
   return MacAddress(bytes, 6);
}

class PathCheckTest : public StatusPollTestBase
{
 protected:
   void TearDown() override
   {
      agent.stop();
      g_dwMgmtNode = 0;
      ClearServerFlag(AF_ENABLE_ZONING);
      StatusPollTestBase::TearDown();
   }

   // A node with no access method on a TEST-NET address, and its interface
   // on that address (ifIndex 1).
   std::shared_ptr<TestNode> silentNode(const wchar_t *name, uint8_t host, int32_t zoneUIN = 0)
   {
      std::wstring address = L"192.0.2." + std::to_wstring(host);
      auto node = Insert(std::make_shared<TestNode>(name, Address(address.c_str()), zoneUIN));
      addInterface(node, 1, address.c_str(), Mac(host));
      return node;
   }

   std::shared_ptr<Interface> addInterface(const std::shared_ptr<Node> &node, uint32_t ifIndex, const wchar_t *address,
                                           const MacAddress &mac)
   {
      InetAddressList addresses;
      if (address != nullptr)
         addresses.add(Address(address, 24));
      std::wstring name = std::wstring(node->getName()) + L"-if" + std::to_wstring(ifIndex);
      auto iface = Insert(std::make_shared<Interface>(name.c_str(), name.c_str(), name.c_str(), ifIndex, addresses, 6, node->getZoneUIN()));
      iface->setFlags(IF_DISABLE_ICMP_STATUS_POLL);
      iface->setMacAddress(mac, false);
      NetObj::linkObjects(node, iface);
      return iface;
   }

   // A switch whose agent (the test agent) answers its status polls.
   std::shared_ptr<TestNode> answeringSwitch(const wchar_t *name)
   {
      auto sw = Insert(std::make_shared<TestNode>(name, Address(L"127.0.0.1"), 0));
      sw->setAgentPort(agent.port());
      sw->setCapabilities(NC_IS_NATIVE_AGENT);
      return sw;
   }

   TestAgent agent;
};
} // namespace

TEST_F(PathCheckTest, ANodeBehindADownSwitchIsUnreachableAndItsOwnEventsStayUntold)
{
   ASSERT_TRUE(agent.start());
   // The node's agent is reached through a proxy that finds nothing on the
   // port, so the node's agent check fails (an event of this poll).
   auto proxy = Insert(std::make_shared<TestNode>(L"proxy", Address(L"127.0.0.1"), 0));
   proxy->setAgentPort(agent.port());
   proxy->setCapabilities(NC_IS_NATIVE_AGENT);
   agent.config().options["proxyTargetPort"] = std::to_string(ModbusPeer::refusingPort());

   auto node = silentNode(L"host", 10);
   node->setCapabilities(NC_IS_NATIVE_AGENT);
   node->setProxy(ProxyKind::AGENT, proxy->getId());
   auto sw = answeringSwitch(L"switch");
   auto swPort = addInterface(sw, 5, nullptr, Mac(0x55));
   ConnectPeers(node, node->findInterfaceByIndex(1), sw, swPort);
   sw->setStateBits(DCSF_UNREACHABLE);

   ForcedStatusPoll(*node, nullptr);
   std::vector<SystemEvent> events = TakeSystemEvents();
   const SystemEvent *unreachable = FindEvent(events, SYS_NODE_UNREACHABLE);
   ASSERT_NE(unreachable, nullptr);
   EXPECT_EQ(unreachable->parameters.at(L"reasonCode"), L"2");
   EXPECT_EQ(unreachable->parameters.at(L"reason"), L"Switch down");
   EXPECT_EQ(unreachable->parameters.at(L"rootCauseNodeName"), L"switch");
   EXPECT_EQ(unreachable->parameters.at(L"rootCauseInterfaceName"), L"");
   EXPECT_EQ(unreachable->parameters.at(L"description"), L"Intermediate switch switch is down");
   EXPECT_EQ(FindEvent(events, SYS_AGENT_UNREACHABLE), nullptr);
   EXPECT_EQ(FindEvent(events, SYS_NODE_DOWN), nullptr);
   EXPECT_NE(node->getState() & NSF_AGENT_UNREACHABLE, 0u);
   EXPECT_NE(node->getState() & DCSF_NETWORK_PATH_PROBLEM, 0u);
   EXPECT_EQ(node->findInterfaceByIndex(1)->getStatus(), STATUS_UNKNOWN);
   NetworkPathCheckResult stored = node->getNetworkPathCheckResult();
   EXPECT_EQ(stored.reason, PATH_FAILURE_SWITCH_DOWN);
   EXPECT_EQ(stored.rootCauseNodeId, sw->getId());

   // Once the switch is back the node is down in its own right.
   sw->setStateBits(0);
   ForcedStatusPoll(*node, nullptr);
   EXPECT_NE(FindEvent(TakeSystemEvents(), SYS_NODE_DOWN), nullptr);
   EXPECT_EQ(node->getState() & DCSF_NETWORK_PATH_PROBLEM, 0u);
}

TEST_F(PathCheckTest, AnAdministrativelyDownSwitchPortIsTheRootCause)
{
   auto node = silentNode(L"host", 10);
   auto sw = silentNode(L"switch", 2);
   auto swPort = addInterface(sw, 5, nullptr, Mac(0x55));
   ConnectPeers(node, node->findInterfaceByIndex(1), sw, swPort);
   swPort->setStates(IF_ADMIN_STATE_DOWN, IF_OPER_STATE_DOWN);

   NetworkPathCheckResult result = node->checkNetworkPath(0, StatusPollProxyEvidence());
   EXPECT_TRUE(result.rootCauseFound);
   EXPECT_EQ(result.reason, PATH_FAILURE_INTERFACE_DISABLED);
   EXPECT_EQ(result.rootCauseNodeId, sw->getId());
   EXPECT_EQ(result.rootCauseInterfaceId, swPort->getId());
   EXPECT_EQ(result.buildDescription(), String(L"Interface switch-if5 on node switch is disabled"));
}

TEST_F(PathCheckTest, AZoneProxyWhoseAgentDroppedTheLinkIsTheRootCauseThoughItAnswers)
{
   ASSERT_TRUE(agent.start());
   SetServerFlag(AF_ENABLE_ZONING);
   auto zone = Insert(std::make_shared<Zone>(7, L"branch"));
   auto proxy = Insert(std::make_shared<TestNode>(L"zone-proxy", Address(L"127.0.0.1"), 7));
   proxy->setAgentPort(agent.port());
   proxy->setCapabilities(NC_IS_NATIVE_AGENT);
   zone->addProxy(*proxy);
   agent.config().options["proxyDropsSetup"] = "yes";

   auto node = silentNode(L"branch-host", 11, 7);
   node->setCapabilities(NC_IS_NATIVE_AGENT);
   node->setProxy(ProxyKind::AGENT, proxy->getId());

   ForcedStatusPoll(*node, nullptr);
   std::vector<SystemEvent> events = TakeSystemEvents();
   const SystemEvent *unreachable = FindEvent(events, SYS_NODE_UNREACHABLE);
   ASSERT_NE(unreachable, nullptr) << "no root cause found";
   EXPECT_EQ(unreachable->parameters.at(L"reasonCode"), L"5");
   EXPECT_EQ(unreachable->parameters.at(L"rootCauseNodeName"), L"zone-proxy");
   EXPECT_EQ(proxy->getState() & DCSF_UNREACHABLE, 0u);

   // The node's own id among the proxies is no root cause.
   StatusPollProxyEvidence own;
   own.add(node->getId(), true);
   EXPECT_FALSE(node->checkNetworkPathLayer2(0, false, own).rootCauseFound);
}

TEST_F(PathCheckTest, ARouterSeenTwiceOnThePathIsARoutingLoop)
{
   auto management = Insert(std::make_shared<TestNode>(L"server", Address(L"192.0.2.1"), 0));
   g_dwMgmtNode = management->getId();
   // Two routers outside the host's subnet that send its traffic to each other.
   auto r1 = Insert(std::make_shared<TestNode>(L"r1", Address(L"198.51.100.3"), 0));
   auto r2 = Insert(std::make_shared<TestNode>(L"r2", Address(L"198.51.100.4"), 0));
   addInterface(r1, 1, L"198.51.100.3", Mac(3));
   addInterface(r2, 1, L"198.51.100.4", Mac(4));
   auto node = silentNode(L"host", 10);
   SetRoutes(management, {TestRoute(L"192.0.2.0", 24, L"198.51.100.3", 9)});
   SetRoutes(r1, {TestRoute(L"192.0.2.0", 24, L"198.51.100.4", 1)});
   SetRoutes(r2, {TestRoute(L"192.0.2.0", 25, L"198.51.100.3", 1)});

   NetworkPathCheckResult result = node->checkNetworkPath(0, StatusPollProxyEvidence());
   EXPECT_EQ(result.reason, PATH_FAILURE_ROUTING_LOOP);
   EXPECT_EQ(result.rootCauseNodeId, r1->getId());
   std::vector<SystemEvent> events = TakeSystemEvents();
   const SystemEvent *loop = FindEvent(events, SYS_ROUTING_LOOP_DETECTED);
   ASSERT_NE(loop, nullptr);
   EXPECT_EQ(loop->sourceId, r2->getId());
   EXPECT_EQ(loop->parameters.at(L"protocol"), L"IPv4");
   EXPECT_EQ(loop->parameters.at(L"prefixLength"), L"25");
   EXPECT_EQ(loop->parameters.at(L"nextHopAddress"), L"198.51.100.3");
}

// The route from the server's node reaches the host on an attached network,
// so the layer-2 trace starts there too. The server's node is the first hop
// the layer-3 part judges: it answers, as a server's own node does.
TEST_F(PathCheckTest, ALayer2TraceThatComesBackToASwitchFindsNoRootCause)
{
   ASSERT_TRUE(agent.start());
   auto management = answeringSwitch(L"server");
   g_dwMgmtNode = management->getId();
   auto managementPort = addInterface(management, 3, L"192.0.2.1", Mac(1));
   auto node = silentNode(L"host", 10);
   // Two switches on agents that answer, each sending the host's MAC
   // address to the other.
   auto a = answeringSwitch(L"switch-a");
   auto b = answeringSwitch(L"switch-b");
   auto aUplink = addInterface(a, 7, nullptr, Mac(0xA7));
   auto aToB = addInterface(a, 1, nullptr, Mac(0xA1));
   auto bToA = addInterface(b, 2, nullptr, Mac(0xB2));
   ConnectPeers(management, managementPort, a, aUplink);
   ConnectPeers(a, aToB, b, bToA);
   a->setSwitchForwardingDatabase(FdbSnapshot(a->getId(), {{Mac(10), 1, 3}}));
   b->setSwitchForwardingDatabase(FdbSnapshot(b->getId(), {{Mac(10), 2, 3}}));

   NetworkPathCheckResult result = node->checkNetworkPath(0, StatusPollProxyEvidence());
   EXPECT_FALSE(result.rootCauseFound) << result.reason;
   // The second pass polled both switches before it judged them.
   EXPECT_NE(a->getPollState(0).getLastCompleted(), 0);
   EXPECT_NE(b->getPollState(0).getLastCompleted(), 0);
   EXPECT_EQ(a->getState() & DCSF_UNREACHABLE, 0u);
}

// x's path check would poll y, its upstream, while y's own poll (which may
// in turn wait for x) holds y's poll lock in another thread: x must not
// wait for it, and judges y by its last known state.
TEST_F(PathCheckTest, AnUpstreamNodeWhosePollIsRunningIsJudgedWithoutWaitingForIt)
{
   auto x = silentNode(L"x", 20);
   auto y = silentNode(L"y", 21);
   ConnectPeers(x, x->findInterfaceByIndex(1), y, y->findInterfaceByIndex(1));

   std::mutex lock;
   std::condition_variable changed;
   bool held = false;
   bool done = false;
   std::thread yPoll(
       [&]
       {
          y->pollerLock();
          std::unique_lock<std::mutex> guard(lock);
          held = true;
          changed.notify_all();
          changed.wait(guard, [&] { return done; });
          y->pollerUnlock();
       });
   {
      std::unique_lock<std::mutex> guard(lock);
      changed.wait(guard, [&] { return held; });
   }
   ForcedStatusPoll(*x, nullptr);
   {
      std::lock_guard<std::mutex> guard(lock);
      done = true;
      changed.notify_all();
   }
   yPoll.join();

   EXPECT_NE(x->getState() & DCSF_UNREACHABLE, 0u);
   EXPECT_EQ(y->getPollState(0).getLastCompleted(), 0) << "y was polled while its poll was running";
   EXPECT_NE(FindEvent(TakeSystemEvents(), SYS_NODE_DOWN), nullptr);
}
