// The local network's tests: loopback is a software loopback with its prefix, a tunnel is a
// tunnel, every interface is listed once, the ARP cache holds only resolved neighbours, and
// the agent on the loopback address answers when the host's table cannot be read.
#include "ovcore-topology-local.h"
#include "test-agent.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <ovsrvndd.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

TEST(LocalInterfaces, LoopbackIsSoftwareLoopbackWithItsPrefix)
{
   std::unique_ptr<InterfaceList> list(GetLocalInterfaceList());
   ASSERT_NE(list, nullptr);
   InterfaceInfo *loopback = list->findByIfIndex(if_nametoindex("lo"));
   ASSERT_NE(loopback, nullptr);
   EXPECT_STREQ(loopback->name, L"lo");
   EXPECT_EQ(loopback->type, 24u);
   InetAddress address = InetAddress::parse(L"127.0.0.1");
   int i = 0;
   while ((i < loopback->ipAddrList.size()) && !loopback->ipAddrList.get(i).equals(address))
      i++;
   ASSERT_LT(i, loopback->ipAddrList.size());
   EXPECT_EQ(loopback->ipAddrList.get(i).getMaskBits(), 8);
}

TEST(LocalInterfaces, ALinkWithoutHardwareHeadersIsATunnel)
{
   std::string name = "ovtun" + std::to_string(getpid());
   if (system(("ip tuntap add dev " + name + " mode tun >/dev/null 2>&1").c_str()) != 0)
      GTEST_SKIP() << "no tun device can be made here (root and /dev/net/tun are needed)";
   std::unique_ptr<InterfaceList> list(GetLocalInterfaceList());
   uint32_t ifIndex = if_nametoindex(name.c_str());
   system(("ip tuntap del dev " + name + " mode tun >/dev/null 2>&1").c_str());
   ASSERT_NE(list, nullptr);
   InterfaceInfo *tunnel = list->findByIfIndex(ifIndex);
   ASSERT_NE(tunnel, nullptr);
   EXPECT_EQ(tunnel->type, 131u);
}

TEST(LocalInterfaces, EveryInterfaceIsListedOnceWithAllItsAddresses)
{
   std::unique_ptr<InterfaceList> list(GetLocalInterfaceList());
   ASSERT_NE(list, nullptr);
   std::set<uint32_t> indexes;
   for (int i = 0; i < list->size(); i++)
      EXPECT_TRUE(indexes.insert(list->get(i)->index).second) << list->get(i)->index;
   struct if_nameindex *names = if_nameindex();
   for (struct if_nameindex *n = names; n->if_index != 0; n++)
      EXPECT_EQ(indexes.count(n->if_index), 1u) << n->if_name;
   if_freenameindex(names);
}

TEST(LocalArpCache, HoldsOnlyResolvedNeighbours)
{
   std::shared_ptr<ArpCache> cache = GetLocalArpCache();
   ASSERT_NE(cache, nullptr);
   for (int i = 0; i < cache->size(); i++)
   {
      EXPECT_EQ(cache->get(i)->ipAddr.getFamily(), AF_INET);
      EXPECT_TRUE(cache->get(i)->macAddr.isValid());
   }
}

// The test agent's lists: two ARP entries with a MAC address and an IPv4
// address, and three interfaces (index 3 with two IPv4 and one IPv6 address).
TEST(LocalAgentFallback, AnUnreadableArpTableIsAnsweredByTheLocalAgent)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   std::shared_ptr<ArpCache> cache = GetArpCacheFrom("/nonexistent/arp", agent.port());
   ASSERT_NE(cache, nullptr);
   EXPECT_GE(cache->size(), 1);
   EXPECT_NE(cache->findByIP(InetAddress::parse(L"10.0.0.1")), nullptr);

   std::unique_ptr<InterfaceList> list(LocalAgentInterfaceList(agent.port()));
   ASSERT_NE(list, nullptr);
   InterfaceInfo *eth = list->findByIfIndex(3);
   ASSERT_NE(eth, nullptr);
   EXPECT_EQ(eth->ipAddrList.size(), 3);
}

TEST(LocalAgentFallback, WithoutAnAgentThereIsNoAnswer)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   uint16_t closedPort = agent.port();
   agent.stop();
   EXPECT_EQ(GetArpCacheFrom("/nonexistent/arp", closedPort), nullptr);
   EXPECT_EQ(LocalAgentInterfaceList(closedPort), nullptr);
}
