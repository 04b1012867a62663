// A node's ARP cache from the test snmpd (which serves this host's table),
// from the host itself for the management node, and what an unreachable
// agent or another address family gives; the management status a
// decommissioned node keeps; the SNMPv3 engine time reset. The neighbour
// looked for is the test's own, so the host need have none.
#include "snmp-peer-node.h"

#include <network-namespace.h>
#include <wait-until.h>

#include <ovsrv-arp-cache.h>

#include <gtest/gtest.h>

#include <memory>
#include <net/if.h>

namespace
{
using NodeArpCache = SnmpPeerNodeTest;

// This host's ARP table holds the far end of a veth pair of the test's own.
class NodeArpNeighbour : public SnmpPeerNodeTest
{
 protected:
   void SetUp() override
   {
      SnmpPeerNodeTest::SetUp();
      if (HasFatalFailure())
         return;
      own = std::make_unique<NetworkNamespace>("ovarp", PeerNetwork());
      if (!own->unavailable().empty())
         GTEST_SKIP() << own->unavailable();
      mac = own->enterFarEndAsNeighbour();
      ASSERT_TRUE(mac.isValid()) << "the far end of " << own->hostInterface() << " cannot be entered in this host's ARP table";
   }
   void TearDown() override
   {
      own.reset();
      SnmpPeerNodeTest::TearDown();
   }

   bool holdsNeighbour(const std::shared_ptr<ArpCache> &cache) const
   {
      const ArpEntry *entry = (cache != nullptr) ? cache->findByIP(own->farEnd()) : nullptr;
      return (entry != nullptr) && entry->macAddr.equals(mac);
   }

   std::unique_ptr<NetworkNamespace> own;
   MacAddress mac;
};

TEST_F(NodeArpNeighbour, ReadOverSnmpOnceAndKeptUntilForced)
{
   node->setCapabilities(NC_IS_SNMP);
   std::shared_ptr<ArpCache> cache = node->getArpCache(false);
   // A forced read asks again while snmpd has not yet heard of the neighbour.
   ASSERT_TRUE(WaitUntil([&] { return holdsNeighbour(cache) || holdsNeighbour(cache = node->getArpCache(true)); },
                         SNMP_PEER_SEES_HOST_CHANGE_MS));
   EXPECT_EQ(node->getArpCache(false), cache);
   EXPECT_NE(node->getArpCache(true), cache);
}

TEST_F(NodeArpNeighbour, TheManagementNodeReadsTheServerHost)
{
   node->setCapabilities(NC_IS_LOCAL_MGMT | NC_IS_SNMP);
   EXPECT_TRUE(holdsNeighbour(node->getArpCache(false)));
}

TEST_F(NodeArpCache, AnUnreachableAgentGivesNoneEvenWithSnmp)
{
   node->setCapabilities(NC_IS_NATIVE_AGENT | NC_IS_SNMP);
   node->setAgentPort(1); // nothing listens there
   EXPECT_EQ(node->getArpCache(false), nullptr);
}

TEST_F(NodeArpNeighbour, OnlyIPv4AddressesAreLookedUp)
{
   node->setCapabilities(NC_IS_LOCAL_MGMT);
   EXPECT_EQ(node->findMacAddressInArpCache(InetAddress::parse(L"fe80::1")), MacAddress::NONE);
   ASSERT_NE(node->getArpCache(false), nullptr);
   EXPECT_EQ(node->findMacAddressInArpCache(own->farEnd()), mac);
   EXPECT_EQ(node->findMacAddressInArpCache(Address(L"10.255.255.254")), MacAddress::NONE);
}

TEST_F(NodeArpNeighbour, WithoutAFreshCacheOneNeighbourIsAskedOverSnmp)
{
   node->setCapabilities(NC_IS_SNMP);
   InterfaceInfo info(if_nametoindex(own->hostInterface().c_str()));
   wcscpy(info.name, L"uplink");
   InetAddress onLink = own->hostEnd();
   onLink.setMaskBits(30);
   info.ipAddrList.add(onLink);
   ASSERT_NE(node->createNewInterface(&info, true, false), nullptr);
   EXPECT_TRUE(WaitUntil([&] { return node->findMacAddressInArpCache(own->farEnd()).equals(mac); }, SNMP_PEER_SEES_HOST_CHANGE_MS));
   EXPECT_EQ(node->findMacAddressInArpCache(Address(L"10.254.254.254")), MacAddress::NONE) << "no interface in its subnet";
}

TEST(NodeManagementStatus, ADecommissionedNodeStaysUnmanaged)
{
   Node node(L"old", Address(L"10.3.0.1"), 0);
   ASSERT_TRUE(node.setMgmtStatus(false));
   node.setDecommissionTime(time(nullptr));
   EXPECT_FALSE(node.setMgmtStatus(true));
   EXPECT_EQ(node.getStatus(), STATUS_UNMANAGED);
   node.setDecommissionTime(0);
   EXPECT_TRUE(node.setMgmtStatus(true));
}

TEST(NodeSnmpEngine, TheTimeOfAKnownEngineIsReset)
{
   Node node(L"v3", Address(L"10.3.0.2"), 0);
   EXPECT_FALSE(node.resetSnmpEngineTime()) << "no authentication";
   SNMP_SecurityContext context("user", "password", SNMP_AUTH_SHA1);
   node.setSnmpSecurityContext(context);
   EXPECT_FALSE(node.resetSnmpEngineTime()) << "no engine known";
   const BYTE engineId[] = {0x80, 0, 0x1F, 0x88, 0x04, 'o', 'v'};
   context.setAuthoritativeEngine(SNMP_Engine(engineId, sizeof(engineId), 12, 3600));
   node.setSnmpSecurityContext(context);
   EXPECT_TRUE(node.resetSnmpEngineTime());
   std::unique_ptr<SNMP_SecurityContext> reset(node.getSnmpSecurityContext());
   const SNMP_Engine &engine = reset->getAuthoritativeEngine();
   EXPECT_EQ(engine.getBoots(), 0);
   EXPECT_EQ(engine.getTime(), 0);
   EXPECT_TRUE(engine.equalsId(SNMP_Engine(engineId, sizeof(engineId))));
   EXPECT_FALSE(node.resetSnmpEngineTime()) << "already reset";
}
} // namespace
