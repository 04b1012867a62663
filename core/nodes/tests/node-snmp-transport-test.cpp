// A node's SNMP transport against the test snmpd: what refuses it (unknown
// community, minimum version, disabled or unmanaged node) and the
// credentials it carries (context names, communities from the zones' lists).
#include "core-db-environment.h"
#include "lookup-tree.h"

#include <ovcore-nodes-credentials.h>
#include <ovsnmp-request.h>
#include <ovsrvflags.h>
#include <snmp-peer.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Each test gets a loopback node set to v2c with the community "public" and an empty list of
// communities, so whatever a transport carries comes from the node or from the test itself.
class NodeSnmpTransport : public testing::Test
{
 protected:
   void SetUp() override
   {
      REQUIRE_SNMP_PEER();
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      // A community left over from another test could let through one that a test here expects to
      // be refused.
      ClearTables({L"snmp_communities"});
      node = Insert(std::make_shared<Node>(L"agent", InetAddress::LOOPBACK, 0));
      node->setSnmpPort(SnmpPeer::get().agentPort());
      node->setSnmpVersion(SNMP_VERSION_2C);
      node->setSnmpSecurityContext(SNMP_SecurityContext("public"));
   }
   void TearDown() override
   {
      node.reset();
      ResetObjectStore();
   }

   // Adds a community to the list of a zone, encrypted for that zone. The row id is fixed at 1, so
   // a test calls this once per zone. A failed assertion leaves this helper but not the test that
   // called it.
   void storeCommunity(int32_t zoneUIN, const wchar_t *community)
   {
      String stored;
      ASSERT_TRUE(EncryptZoneSecret(zoneUIN, community, &stored));
      std::wstring sql = L"INSERT INTO snmp_communities (zone,id,community) VALUES (" + std::to_wstring(zoneUIN) + L",1,'" +
                         stored.cstr() + L"')";
      ExecuteSQL(sql.c_str());
   }

   // Sends a real GET for sysDescr.0 over the given transport. Unlike the creation of a transport,
   // this shows that the agent accepts what it carries. Callers check the pointer for null first.
   static bool answers(SNMP_Transport *transport)
   {
      wchar_t sysDescr[256];
      return SnmpGetEx(transport, L".1.3.6.1.2.1.1.1.0", nullptr, 0, sysDescr, sizeof(sysDescr), SG_STRING_RESULT) == SNMP_ERR_SUCCESS;
   }

   std::shared_ptr<Node> node;
};

TEST_F(NodeSnmpTransport, TheNodesOwnSettingsReachTheAgent)
{
   std::unique_ptr<SNMP_Transport> transport = node->createSnmpTransport();
   ASSERT_NE(transport, nullptr);
   EXPECT_EQ(transport->getSnmpVersion(), SNMP_VERSION_2C);
   EXPECT_STREQ(transport->getSecurityContext()->getCommunity(), "public");
   EXPECT_TRUE(answers(transport.get()));
}

TEST_F(NodeSnmpTransport, MinimumVersionRefusesOlderVersions)
{
   // The minimum follows the SNMP message version: 0 is v1, 1 is v2c and 3 is v3. So "1" refuses
   // v1 and admits v2c. "2" and "7" stand for no version, and with them even v3 is refused.
   struct Case
   {
      const wchar_t *minimum;
      SNMP_Version asked;
      bool made;
   } cases[] = {
       {L"3", SNMP_VERSION_2C, false}, {L"3", SNMP_VERSION_3, true},  {L"1", SNMP_VERSION_1, false},
       {L"1", SNMP_VERSION_2C, true},  {L"2", SNMP_VERSION_3, false}, {L"7", SNMP_VERSION_3, false},
       {L"0", SNMP_VERSION_1, true},
   };
   for (const Case &c : cases)
   {
      node->setCustomAttribute(L"SysConfig:SNMP.MinVersion", SharedString(c.minimum), 0, StateChange::IGNORE);
      EXPECT_EQ(node->createSnmpTransport(0, c.asked) != nullptr, c.made) << c.minimum << " " << c.asked;
   }
   node->setCustomAttribute(L"SysConfig:SNMP.MinVersion", SharedString(L"3"), 0, StateChange::IGNORE);
   // No version is asked for here, so the node's stored v2c is what the minimum of 3 refuses.
   EXPECT_EQ(node->createSnmpTransport(), nullptr) << "the node's own v2c";
}

TEST_F(NodeSnmpTransport, ContextNameGoesIntoTheCommunityBeforeVersion3)
{
   // Before v3 a message has no field for a context, so the name is joined to the community with
   // "@" and the context name stays empty. With v3 the two are kept apart.
   std::unique_ptr<SNMP_Transport> v2c = node->createSnmpTransport(0, SNMP_VERSION_2C, "vlan-5");
   ASSERT_NE(v2c, nullptr);
   EXPECT_STREQ(v2c->getSecurityContext()->getCommunity(), "public@vlan-5");
   EXPECT_STREQ(v2c->getSecurityContext()->getContextName(), "");

   std::unique_ptr<SNMP_Transport> v3 = node->createSnmpTransport(0, SNMP_VERSION_3, "vlan-5");
   ASSERT_NE(v3, nullptr);
   EXPECT_STREQ(v3->getSecurityContext()->getCommunity(), "public");
   EXPECT_STREQ(v3->getSecurityContext()->getContextName(), "vlan-5");

   // "public@" and 200 characters would make 207. The joined community is cut to 127, which leaves
   // 120 characters of the context, and the transport is still made.
   std::string longContext(200, 'c');
   std::unique_ptr<SNMP_Transport> cut = node->createSnmpTransport(0, SNMP_VERSION_2C, longContext.c_str());
   ASSERT_NE(cut, nullptr);
   EXPECT_EQ(strlen(cut->getSecurityContext()->getCommunity()), 127u);
}

TEST_F(NodeSnmpTransport, OnlyCommunitiesOfTheZoneOrTheGlobalListAreSent)
{
   // The node's own community is one the agent does not know, so an answer further down can come
   // from nothing but the community that was asked for.
   node->setSnmpSecurityContext(SNMP_SecurityContext("wrong"));
   EXPECT_EQ(node->createSnmpTransport(0, SNMP_VERSION_DEFAULT, nullptr, "public"), nullptr);
   // The same community in the list of zone 5 must not help a node that belongs to another zone.
   storeCommunity(5, L"public");
   EXPECT_EQ(node->createSnmpTransport(0, SNMP_VERSION_DEFAULT, nullptr, "public"), nullptr) << "another zone's";

   // Zone -1 is the global list, which counts for nodes of any zone. With the row in place, the
   // call refused twice above succeeds.
   storeCommunity(-1, L"public");
   std::unique_ptr<SNMP_Transport> transport = node->createSnmpTransport(0, SNMP_VERSION_DEFAULT, nullptr, "public");
   ASSERT_NE(transport, nullptr);
   EXPECT_STREQ(transport->getSecurityContext()->getCommunity(), "public");
   EXPECT_TRUE(answers(transport.get()));
   // The list holds "public" and not "public@ctx", so the community is checked as it was given and
   // the context is joined to it afterwards.
   std::unique_ptr<SNMP_Transport> withContext = node->createSnmpTransport(0, SNMP_VERSION_DEFAULT, "ctx", "public");
   ASSERT_NE(withContext, nullptr);
   EXPECT_STREQ(withContext->getSecurityContext()->getCommunity(), "public@ctx");
}

TEST_F(NodeSnmpTransport, NoTransportToADisabledOrUnmanagedNode)
{
   // Sets and later clears one bit and leaves the node's other flags as they are.
   node->setFlags(node->getFlags() | NF_DISABLE_SNMP);
   EXPECT_EQ(node->createSnmpTransport(), nullptr);
   // SNMP is enabled again before the node becomes unmanaged, so the second refusal has the
   // management status as its one cause.
   node->setFlags(node->getFlags() & ~NF_DISABLE_SNMP);
   node->setMgmtStatus(false);
   EXPECT_EQ(node->createSnmpTransport(), nullptr);
   node->setMgmtStatus(true);
   // With both conditions undone a transport is made again: neither refusal leaves a lasting mark
   // on the node.
   EXPECT_NE(node->createSnmpTransport(), nullptr);
}
} // namespace
