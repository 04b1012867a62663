// A node's ARP cache from the test snmpd (which serves this host's table),
// from the host itself for the management node, and what an unreachable
// agent or another address family gives; the management status a
// decommissioned node keeps; the SNMPv3 engine time reset.
#include "snmp-peer-node.h"

#include <ovcore-topology-local.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
using NodeArpCache = SnmpPeerNodeTest;

TEST_F(NodeArpCache, ReadOverSnmpOnceAndKeptUntilForced)
{
   node->setCapabilities(NC_IS_SNMP);
   std::shared_ptr<ArpCache> cache = node->getArpCache(false);
   ASSERT_NE(cache, nullptr);
   std::shared_ptr<ArpCache> local = GetLocalArpCache();
   for (int i = 0; i < local->size(); i++)
      EXPECT_NE(cache->findByIP(local->get(i)->ipAddr), nullptr) << local->get(i)->ipAddr.toString().cstr();
   EXPECT_EQ(node->getArpCache(false), cache);
   EXPECT_NE(node->getArpCache(true), cache);
}

TEST_F(NodeArpCache, TheManagementNodeReadsTheServerHost)
{
   node->setCapabilities(NC_IS_LOCAL_MGMT | NC_IS_SNMP);
   std::shared_ptr<ArpCache> cache = node->getArpCache(false);
   ASSERT_NE(cache, nullptr);
   EXPECT_EQ(cache->size(), GetLocalArpCache()->size());
}

TEST_F(NodeArpCache, AnUnreachableAgentGivesNoneEvenWithSnmp)
{
   node->setCapabilities(NC_IS_NATIVE_AGENT | NC_IS_SNMP);
   node->setAgentPort(1); // nothing listens there
   EXPECT_EQ(node->getArpCache(false), nullptr);
}

TEST_F(NodeArpCache, OnlyIPv4AddressesAreLookedUp)
{
   node->setCapabilities(NC_IS_LOCAL_MGMT);
   EXPECT_EQ(node->findMacAddressInArpCache(InetAddress::parse(L"fe80::1")), MacAddress::NONE);
   std::shared_ptr<ArpCache> local = GetLocalArpCache();
   if (local->size() == 0)
      GTEST_SKIP() << "this host has no ARP neighbours";
   ASSERT_NE(node->getArpCache(false), nullptr);
   EXPECT_EQ(node->findMacAddressInArpCache(local->get(0)->ipAddr), local->get(0)->macAddr);
   EXPECT_EQ(node->findMacAddressInArpCache(Address(L"10.255.255.254")), MacAddress::NONE);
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
