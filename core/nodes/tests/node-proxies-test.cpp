// The proxy each access method of a node goes through, as a table over one
// zone with two proxies; the proxy connections a node keeps for others,
// with their reconnect back-off on the test clock.
#include "node-read-fixture.h"
#include "test-agent.h"
#include "wait-until.h"

#include <ovcore-classes-zone.h>
#include <ovcp-codes.h>

#include <functional>
#include <set>

// The test clock that NodeReadTest::SetUp sets to 1000000 and hands to the nodes. Time stands
// still unless a test adds seconds to it, so the waits below are exact and cost no real time.
time_t NodeReadTest::s_now = 0;

namespace
{
constexpr int32_t ZONE_UIN = 5;

// A zone with two proxies, an ordinary device in it, and a management node in zone 0. The tests
// change the zoning flag and the node settings on top of this.
class ProxyTest : public NodeReadTest
{
 protected:
   void SetUp() override
   {
      NodeReadTest::SetUp();
      SetServerFlag(AF_ENABLE_ZONING);
      zone = Insert(std::make_shared<AvailableProxiesZone>(ZONE_UIN, L"branch"));
      proxyA = Insert(std::make_shared<ReadNode>(L"proxy-a", Address(L"10.5.0.1"), ZONE_UIN));
      proxyB = Insert(std::make_shared<ReadNode>(L"proxy-b", Address(L"10.5.0.2"), ZONE_UIN));
      zone->addProxy(*proxyA);
      zone->addProxy(*proxyB);
      // Has to follow both addProxy calls: it marks the proxy records the zone has at that moment,
      // so a proxy added later would stay unavailable.
      zone->markAllAvailable();
      management = Insert(std::make_shared<ReadNode>(L"server", InetAddress::LOOPBACK, 0));
      // This id is the fallback that several access methods return when zoning is off. TearDown
      // sets it back to 0.
      g_dwMgmtNode = management->getId();
      device = Insert(std::make_shared<ReadNode>(L"device", Address(L"10.5.0.9"), ZONE_UIN));
   }

   // Both ids are accepted where a test does not care which of the two proxies the zone picks.
   std::set<uint32_t> zoneProxies() const { return {proxyA->getId(), proxyB->getId()}; }

   std::shared_ptr<AvailableProxiesZone> zone;
   std::shared_ptr<ReadNode> proxyA, proxyB, management, device;
};
} // namespace

// Each row asks a fresh node for one proxy. A node's own setting wins, except for the SNMP backup.
// Without one, a zoned node gets a proxy of its zone. With zoning off, SSH, NETCONF, VNC, MQTT and
// TCP fall back to the management node, while SNMP and ICMP give 0, meaning no proxy.
TEST_F(ProxyTest, EachAccessMethodTakesItsOwnSettingElseTheZonesProxyElseItsFallback)
{
   // Not taken from an inserted node, so a row that expects it shows that the setting is returned
   // as it stands.
   const uint32_t OWN = 4242;
   const uint32_t ZONE = 0xFFFFFFFF; // any of the zone's proxies
   struct Case
   {
      const char *what;
      bool zoning;
      // Null for a row that leaves the node as constructed. It becomes an empty function, which
      // would throw if called, hence the test in the loop.
      std::function<void(Node &)> setUp;
      std::function<uint32_t(const Node &)> effective;
      uint32_t expected; // ZONE, 0, OWN, or the management node when 1
   };
   const Case cases[] = {
       {"SNMP, none set", true, nullptr, [](const Node &n) { return n.getEffectiveProxy(ProxyKind::SNMP, ProxySelection::AVAILABLE); }, ZONE},
       {"SNMP, own set", true, [=](Node &n) { n.setProxy(ProxyKind::SNMP, OWN); },
        [](const Node &n) { return n.getEffectiveProxy(ProxyKind::SNMP, ProxySelection::PRIMARY); }, OWN},
       {"SNMP backup ignores the own setting", true, [=](Node &n) { n.setProxy(ProxyKind::SNMP, OWN); },
        [](const Node &n) { return n.getEffectiveProxy(ProxyKind::SNMP, ProxySelection::BACKUP); }, ZONE},
       {"EtherNet/IP, none set", true, nullptr, [](const Node &n) { return n.getEffectiveProxy(ProxyKind::ETHERNET_IP, ProxySelection::PRIMARY); }, ZONE},
       {"Modbus, own set", true, [=](Node &n) { n.setProxy(ProxyKind::MODBUS, OWN); },
        [](const Node &n) { return n.getEffectiveProxy(ProxyKind::MODBUS, ProxySelection::AVAILABLE); }, OWN},
       {"ICMP, none set", true, nullptr, [](const Node &n) { return n.getEffectiveProxy(ProxyKind::ICMP); }, ZONE},
       {"agent, none set", true, nullptr, [](const Node &n) { return n.getEffectiveProxy(ProxyKind::AGENT); }, ZONE},
       {"agent, own set", true, [=](Node &n) { n.setProxy(ProxyKind::AGENT, OWN); }, [](const Node &n) { return n.getEffectiveProxy(ProxyKind::AGENT); }, OWN},
       {"SSH without zoning", false, nullptr, [](const Node &n) { return n.getEffectiveProxy(ProxyKind::SSH); }, 1},
       {"NETCONF without zoning", false, nullptr, [](const Node &n) { return n.getEffectiveProxy(ProxyKind::NETCONF); }, 1},
       {"VNC without zoning", false, nullptr, [](const Node &n) { return n.getEffectiveProxy(ProxyKind::VNC); }, 1},
       {"VNC, own set", false, [=](Node &n) { n.setProxy(ProxyKind::VNC, OWN); }, [](const Node &n) { return n.getEffectiveProxy(ProxyKind::VNC); }, OWN},
       {"SSH with zoning", true, nullptr, [](const Node &n) { return n.getEffectiveProxy(ProxyKind::SSH); }, ZONE},
       {"ICMP without zoning", false, nullptr, [](const Node &n) { return n.getEffectiveProxy(ProxyKind::ICMP); }, 0},
       {"SNMP without zoning", false, nullptr, [](const Node &n) { return n.getEffectiveProxy(ProxyKind::SNMP, ProxySelection::AVAILABLE); }, 0},
       {"TCP with zoning", true, nullptr, [](const Node &n) { return n.getEffectiveTcpProxy(); }, ZONE},
       {"TCP without zoning", false, nullptr, [](const Node &n) { return n.getEffectiveTcpProxy(); }, 1},
       {"MQTT with zoning", true, nullptr, [](const Node &n) { return n.getEffectiveProxy(ProxyKind::MQTT); }, ZONE},
       {"MQTT without zoning", false, nullptr, [](const Node &n) { return n.getEffectiveProxy(ProxyKind::MQTT); }, 1},
   };
   for (const Case &c : cases)
   {
      auto node = Insert(std::make_shared<ReadNode>(L"subject", Address(L"10.5.0.10"), ZONE_UIN));
      if (c.setUp)
         c.setUp(*node);
      // Set or cleared for every row, because the rows mix both modes and the flag would otherwise
      // carry over from the row before.
      if (c.zoning)
         SetServerFlag(AF_ENABLE_ZONING);
      else
         ClearServerFlag(AF_ENABLE_ZONING);
      uint32_t proxy = c.effective(*node);
      // ZONE and 1 are markers and not ids: the first asks for membership in the set of zone
      // proxies, the second for the management node's id. Other values, 0 and OWN, are compared
      // directly.
      if (c.expected == ZONE)
         EXPECT_EQ(zoneProxies().count(proxy), 1u) << c.what << ": " << proxy;
      else if (c.expected == 1)
         EXPECT_EQ(proxy, management->getId()) << c.what;
      else
         EXPECT_EQ(proxy, c.expected) << c.what;
   }
}

// A zone proxy that asks for an SNMP or Modbus proxy gets its own id, as its agent does that work.
// For the agent itself this would be a circle, so the answer is 0, a direct connection.
TEST_F(ProxyTest, AZoneProxyProxiesForItselfButReachesItsOwnAgentDirectly)
{
   EXPECT_EQ(proxyA->getEffectiveProxy(ProxyKind::SNMP, ProxySelection::AVAILABLE), proxyA->getId());
   EXPECT_EQ(proxyA->getEffectiveProxy(ProxyKind::MODBUS, ProxySelection::PRIMARY), proxyA->getId());
   EXPECT_EQ(proxyA->getEffectiveProxy(ProxyKind::AGENT), 0u);
   uint32_t primary = device->getEffectiveProxy(ProxyKind::SNMP, ProxySelection::PRIMARY);
   uint32_t backup = device->getEffectiveProxy(ProxyKind::SNMP, ProxySelection::BACKUP);
   // A set keeps equal ids once, so this holds only if primary and backup are two different
   // proxies and both belong to the zone.
   EXPECT_EQ(zoneProxies(), (std::set<uint32_t>{primary, backup}));

   // A node of the default zone (0) asks no zone.
   auto outside = Insert(std::make_shared<ReadNode>(L"outside", Address(L"10.6.0.1"), 0));
   EXPECT_EQ(outside->getEffectiveProxy(ProxyKind::SNMP, ProxySelection::AVAILABLE), 0u);
}

// After failure n the next attempt waits 2^(n-1) seconds, from the seventh
// failure on 60: an agent that grants no master access fails every one.
TEST_F(NodeReadTest, FailedProxyConnectionsAreRetriedAfterAGrowingBackOff)
{
   TestAgentConfig config;
   config.capabilityFlags = 0;
   TestAgent agent(config);
   ASSERT_TRUE(agent.start());
   auto proxy = agentNode(L"proxy", agent.port());

   const uint32_t delays[] = {1, 2, 4, 8, 16, 32, 60, 60};
   EXPECT_EQ(proxy->acquireProxyConnection(SNMP_PROXY), nullptr);
   // The session of the first try has to be counted before the loop reads the number of sessions;
   // otherwise it could turn up late and look like a retry.
   ASSERT_NE(agent.waitForSession(1, 5000), nullptr);
   // Each round tries once at the very end of the wait and once a second later. The first failure
   // is at 1000000: at 1000001 nothing is sent, at 1000002 a second attempt is made and fails,
   // which starts the wait of 2 seconds for the next round.
   for (uint32_t delay : delays)
   {
      size_t attempts = agent.sessions().size();
      s_now += delay;
      EXPECT_EQ(proxy->acquireProxyConnection(SNMP_PROXY), nullptr);
      EXPECT_EQ(agent.sessions().size(), attempts) << "within " << delay << " s";
      s_now += 1;
      EXPECT_EQ(proxy->acquireProxyConnection(SNMP_PROXY), nullptr);
      EXPECT_NE(agent.waitForSession(attempts + 1, 5000), nullptr) << "after " << delay << " s";
   }
   // Each use has a slot of its own.
   size_t attempts = agent.sessions().size();
   // The clock has not moved since the last SNMP failure, so that slot is still waiting. A new
   // session at this moment shows that the Modbus slot does not share the wait.
   EXPECT_EQ(proxy->acquireProxyConnection(MODBUS_PROXY), nullptr);
   EXPECT_NE(agent.waitForSession(attempts + 1, 5000), nullptr);
}

// The second call has to return the very same connection object over the one existing session, and
// a connection lost later has to be replaced by a new object.
TEST_F(NodeReadTest, AKeptProxyConnectionIsSharedAndOneUsedJustNowIsNotValidated)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto proxy = agentNode(L"proxy", agent.port());
   std::shared_ptr<AgentConnectionEx> first = proxy->acquireProxyConnection(ETHERNET_IP_PROXY);
   ASSERT_NE(first, nullptr);
   // Drops what the connection set-up sent, so that the keep-alive count covers the second call
   // alone.
   agent.clearReceived();
   // Validation is asked for here, but the clock stands still and the connection was used in this
   // same second, so no keep-alive goes out.
   EXPECT_EQ(proxy->acquireProxyConnection(ETHERNET_IP_PROXY, true), first);
   EXPECT_EQ(agent.countReceived(CMD_KEEPALIVE), 0u);
   EXPECT_EQ(agent.sessions().size(), 1u);

   // A dropped one is replaced at once: the slot had no failure.
   agent.lastSession()->close();
   // The node's side notices the closing with a delay. Without this wait the next call could still
   // find the old connection up and return it.
   ASSERT_TRUE(WaitUntil([&] { return !first->isConnected(); }));
   std::shared_ptr<AgentConnectionEx> second = proxy->acquireProxyConnection(ETHERNET_IP_PROXY);
   ASSERT_NE(second, nullptr);
   EXPECT_NE(second, first);
}
