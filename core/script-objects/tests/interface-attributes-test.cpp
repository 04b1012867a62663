// The attributes of the script class "Interface" on the port "ge-1" of the NetObj tree, one row per
// name, and where they lead: the peer shown only to a user who may read it and, with trusted
// objects checked, only when the peer's node trusts this one; the zone only with zoning on; the
// ICMP statistics of the parent node; a loose interface without a node.
#include "netobj-script-fixture.h"

#include "log-capture.h"

#include <ovcore-classes-interface.h>
#include <ovcore-classes-zone.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects.h>

#include <ovarray.h>
#include <ovsrvflags.h>

namespace
{
// One attribute name and the text it must turn into. Numbers and booleans are compared as text
// too.
struct AttributeRow
{
   const wchar_t *name;
   const wchar_t *expected;
};

// The rows mix values given in SetUp with those a port has from the start. Null stands for
// something that is not there, such as a peer, a zone or an ICMP result, while states that were
// never set read as 0.
const AttributeRow s_attributeRows[] = {
    {L"adminState", L"1"},
    {L"bridgePortNumber", L"12"},
    {L"chassis", L"1"},
    {L"description", L"uplink port"},
    {L"dot1xBackendAuthState", L"0"},
    {L"dot1xPaeAuthState", L"0"},
    {L"expectedState", L"2"},
    {L"icmpAverageRTT", L"null"},
    {L"ifAlias", L"to core"},
    {L"ifIndex", L"1"},
    {L"ifName", L"ge-1"},
    {L"ifType", L"6"},
    {L"inboundUtilization", L"15.7"},
    {L"isExcludedFromTopology", L"false"},
    {L"isIncludedInIcmpPoll", L"false"},
    {L"isLoopback", L"false"},
    {L"isManuallyCreated", L"false"},
    {L"isOSPF", L"true"},
    {L"isPhysicalPort", L"true"},
    {L"macAddr", L"02:00:5E:10:00:07"},
    {L"macAddress", L"02:00:5E:10:00:07"},
    {L"module", L"2"},
    {L"mtu", L"9000"},
    {L"operState", L"2"},
    {L"ospfAreaId", L"10.0.0.1"},
    {L"ospfState", L"5"},
    {L"ospfStateText", L"DR"},
    {L"ospfType", L"1"},
    {L"ospfTypeText", L"BROADCAST"},
    {L"outboundUtilization", L"null"},
    {L"peerInterface", L"null"},
    {L"peerLastUpdateTime", L"0"},
    {L"peerNode", L"null"},
    {L"pic", L"3"},
    {L"pollCountForStatusChange", L"4"},
    {L"port", L"5"},
    {L"speed", L"10000000000"},
    {L"stpState", L"0"},
    {L"stpStateText", L"UNKNOWN"},
    {L"zone", L"null"},
    {L"zoneUIN", L"0"},
};

class InterfaceAttributesTest : public NetObjScriptTest
{
 protected:
   void SetUp() override
   {
      NetObjScriptTest::SetUp();
      port->setDescription(L"uplink port");
      port->setIfAlias(L"to core");
      const uint8_t mac[6] = {0x02, 0x00, 0x5E, 0x10, 0x00, 0x07};
      port->setMacAddress(MacAddress(mac, 6), false);
      port->setMtu(9000);
      // More than 32 bits can hold (4294967295 at most), so the row for speed fails if the value
      // is cut on its way to the script.
      port->setSpeed(10000000000ULL);
      port->setBridgePortNumber(12);
      // Four different numbers, so that an attribute reading its neighbour's field gives a wrong
      // answer.
      InterfacePhysicalLocation location;
      location.chassis = 1;
      location.module = 2;
      location.pic = 3;
      location.port = 5;
      port->setPhysicalPort(location);
      // Given in tenths: 157 is shown to scripts as 15.7. The -1 in the next line means that there
      // is no value, and the script gets null for it.
      port->setInboundUtilization(157);
      port->setOutboundUtilization(-1);
      // The area is an address in host order: 0x0A000001 is 10.0.0.1. Type 1 reads as BROADCAST
      // and state 5 as DR in the text attributes.
      port->setOSPFInformation(0x0A000001, 1, 5);
      port->setRequiredPollCount(4);
      port->setStates(IF_ADMIN_STATE_UP, IF_OPER_STATE_DOWN);
      // Kept inside the port's flags and not in a field of its own, so later changes to the flags
      // must leave bits 28-29 as they are.
      port->setExpectedState(IF_EXPECTED_STATE_IGNORE);
   }

   void TearDown() override
   {
      // The flags are global and outlive the test object. Cleared here they are reset even when a
      // test stops at a failed check, and the next test starts without zoning and trust checks.
      g_flags &= ~(AF_ENABLE_ZONING | AF_CHECK_TRUSTED_OBJECTS);
      NetObjScriptTest::TearDown();
   }

   // ge-2 on the spare node, each the other's peer.
   std::shared_ptr<Interface> LinkPeer()
   {
      auto peer = Insert(std::make_shared<Interface>(L"ge-2", L"ge-2", nullptr, 2, InetAddressList(), 6, 0));
      // The peer needs a node above it, or peerNode would have nothing to show. The check is an
      // EXPECT because the fatal ASSERT form cannot be used in a function that returns a value.
      EXPECT_TRUE(NetObj::linkObjects(spareNode, peer));
      peer->setUserAccess(s_operator, UINT64_MAX);
      EXPECT_TRUE(Interface::setPeerInterface(port, peer));
      return peer;
   }
};
} // namespace

TEST_F(InterfaceAttributesTest, EachAttributeReadsItsField)
{
   for (const AttributeRow &row : s_attributeRows)
   {
      std::wstring source = std::wstring(L"return $object->") + row.name + L";";
      EXPECT_EQ(Run(source.c_str(), port), row.expected) << row.name;
   }
   // The shift has no mask, so the result is 2 only while bits 30 and 31 are clear: 2 << 28 is
   // 0x20000000.
   EXPECT_EQ(Run(L"return $object->flags >> 28;", port), L"2") << "the expected state is bits 28-29 of the flags";
   EXPECT_EQ(Run(L"return $object->node->name .. ' ' .. classof($object->node);", port), L"switch Node");
   EXPECT_EQ(Run(L"a = $object->ipAddressList; return a->size .. ' ' .. classof(a[0]) .. ' ' .. a[0]->address;", port),
             L"1 InetAddress 10.60.0.1");
}

TEST_F(InterfaceAttributesTest, ListsAreEmptyArraysAndUtilizationKeepsItsTenths)
{
   port->clearIpAddresses();
   // A measured zero is a value and reads as "0.0", unlike the -1 of SetUp that reads as null.
   // Likewise 5 becomes 0.5 and keeps its tenth.
   port->setInboundUtilization(0);
   port->setOutboundUtilization(5);
   EXPECT_EQ(Run(L"return $object->ipAddressList->size .. ' ' .. $object->vlans->size;", port), L"0 0");
   EXPECT_EQ(Run(L"return $object->inboundUtilization .. ' ' .. $object->outboundUtilization;", port), L"0.0 0.5");
   // Until now the port had no VLAN list, and the script still got an array of size 0 and not
   // null. The new list is handed over as a raw pointer, and the test does not delete it.
   auto vlans = new IntegerArray<uint32_t>();
   vlans->add(10);
   vlans->add(20);
   port->updateVlans(vlans);
   EXPECT_EQ(Run(L"return $object->vlans->join(',');", port), L"10,20");
}

TEST_F(InterfaceAttributesTest, TheTopologyExclusionCoversLoopbacks)
{
   // A loopback counts as excluded without its exclusion bit, but the exclusion bit alone does not
   // make a loopback.
   const std::pair<uint32_t, const wchar_t *> cases[] = {
       {0, L"false false"}, {IF_LOOPBACK, L"true true"}, {IF_EXCLUDE_FROM_TOPOLOGY, L"true false"}};
   for (const auto &[flags, expected] : cases)
   {
      // Clears both bits before setting the case's own, since the cases share one port, and keeps
      // the rest of the flags.
      port->setFlags((port->getFlags() & ~(IF_LOOPBACK | IF_EXCLUDE_FROM_TOPOLOGY)) | flags);
      EXPECT_EQ(Run(L"return $object->isExcludedFromTopology .. ' ' .. $object->isLoopback;", port), expected) << flags;
   }
}

TEST_F(InterfaceAttributesTest, ACustomAttributeAnswersBeforeTheInterfacesOwn)
{
   // Takes the name of a built-in attribute on purpose. The script gets this text instead of the
   // index 1.
   port->setCustomAttribute(L"ifIndex", SharedString(L"custom"), 0, StateChange::IGNORE);
   EXPECT_EQ(Run(L"return $object->ifIndex;", port), L"custom");
}

TEST_F(InterfaceAttributesTest, ThePeerIsShownOnlyToWhomMayReadIt)
{
   LinkPeer();
   EXPECT_EQ(Run(L"return $object->peerInterface->name .. ' ' .. $object->peerNode->name;", port, ScriptUser::OPERATOR),
             L"ge-2 spare-node");
   EXPECT_EQ(Run(L"return ($object->peerLastUpdateTime > 0);", port), L"true");
   // Only the spare node's right is removed. The viewer was given none on ge-2 itself, so both the
   // peer and its node must come back as null.
   spareNode->setUserAccess(s_viewer, 0);
   LogCapture log(7);
   EXPECT_EQ(Run(L"return ($object->peerInterface == null) .. ' ' .. ($object->peerNode == null);", port, ScriptUser::VIEWER), L"true true")
       << "the viewer may read neither the spare node nor ge-2 under it";
   EXPECT_TRUE(log.contains(SECURITY_LINE));
}

TEST_F(InterfaceAttributesTest, WithTrustedObjectsCheckedThePeersNodeMustTrustThisOne)
{
   LinkPeer();
   // Set after the peers are linked. The scripts below run without a user, so the nulls come from
   // the missing trust and not from access rights.
   g_flags |= AF_CHECK_TRUSTED_OBJECTS;
   {
      // The block ends the capture before the second script. Each of the two attributes must log a
      // line under its own name.
      LogCapture log(4);
      EXPECT_EQ(Run(L"return ($object->peerInterface == null) .. ' ' .. ($object->peerNode == null);", port), L"true true");
      EXPECT_TRUE(log.contains(L"OVSL::Interface::peerInterface(ge-1 ["));
      EXPECT_TRUE(log.contains(L"OVSL::Interface::peerNode(ge-1 ["));
   }
   IntegerArray<uint32_t> trusted;
   trusted.add(node->getId());
   // The trust is stored on the peer's node and lists this port's node, not the other way round.
   // With it both attributes answer again while the global check stays on.
   spareNode->setTrustedObjects(trusted);
   EXPECT_EQ(Run(L"return $object->peerInterface->name .. ' ' .. $object->peerNode->name;", port), L"ge-2 spare-node");
}

TEST_F(InterfaceAttributesTest, TheZoneNeedsZoning)
{
   auto zone = Insert(std::make_shared<Zone>(7, L"dmz"));
   zone->setUserAccess(s_operator, UINT64_MAX);
   // A port with zone number 7 and no node above it, so the zone can only be found through the
   // port's own number.
   auto zoned = Insert(std::make_shared<Interface>(L"ge-7", 0u, 7));
   EXPECT_EQ(Run(L"return ($object->zone == null) .. ' ' .. $object->zoneUIN;", zoned), L"true 7");
   // The zone exists and the number 7 is readable all along; only this switch makes the zone
   // attribute lead to the object.
   g_flags |= AF_ENABLE_ZONING;
   EXPECT_EQ(Run(L"return $object->zone->name;", zoned), L"dmz");
   EXPECT_EQ(Run(L"return $object->zone;", zoned, ScriptUser::VIEWER), L"null") << "the viewer may not read the zone";
}

TEST_F(InterfaceAttributesTest, IcmpStatisticsComeFromTheParentNode)
{
   EXPECT_EQ(Run(L"return $object->icmpLastRTT;", port), L"null") << "nothing collected yet";
   // Fills the node's statistics under the key "N:ge-1", from which the port's attributes then
   // read. The loopback address answers without any network.
   node->icmpPollAddress(nullptr, L"N:ge-1", InetAddress::LOOPBACK);
   // Compares the times with each other and with null, because the measured values differ from run
   // to run; only the loss has a fixed value, 0.
   EXPECT_EQ(Run(L"return $object->icmpPacketLoss .. ' ' .. ($object->icmpMaxRTT >= $object->icmpMinRTT) .. ' ' .. "
                 L"($object->icmpAverageRTT != null);",
                 port),
             L"0 true true");
   // With no node to ask, the statistics and the node attribute are null and the script runs on
   // without an error.
   auto loose = Insert(std::make_shared<Interface>(L"loose", 0u, 0));
   EXPECT_EQ(Run(L"return ($object->icmpLastRTT == null) .. ' ' .. ($object->node == null);", loose), L"true true");
   // The type is checked as well as the text, because a null joined with ".." would leave the same
   // empty brackets.
   EXPECT_EQ(Run(L"return typeof($object->description) .. ' [' .. $object->description .. $object->ifAlias .. $object->ifName .. ']';", loose),
             L"string []")
       << "absent texts are empty strings";
}
