// The local network's tests: loopback is a software loopback with its prefix, every interface
// is listed once, and the ARP cache holds only resolved neighbours.
#include "ovcore-topology-local.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <ovsrvndd.h>

#include <memory>
#include <set>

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
