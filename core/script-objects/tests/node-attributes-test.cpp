// The attributes the script class "Node" adds to "DataCollectionTarget": each name with its kind on
// a node no poll has seen, and the values against the node's own after a client set its proxies,
// placement and flags.
#include "netobj-script-fixture.h"

#include <ovcore-nodes-node.h>
#include <ovcore-script-objects-node.h>
#include <ovcp-fields.h>
#include <ovcp.h>

#include <string>

namespace
{
// Compares what a script sees of a node's attributes with a table of expected kinds and with
// values set on the node. The first test runs one small typeof script per row on an untouched node
// and looks the same name up in the class's scanned attribute list. The second sets capabilities,
// a flag, the host name and the fields of a client's message, then reads the results back through
// scripts. Both work on the fixture's node, which is made anew for each test, so the changes of
// the second cannot reach the first.
struct NodeAttributeKind
{
   const wchar_t *name;
   const wchar_t *type; // typeof on the fixture's node, never polled and outside any zone
};

// The hardware identifier is missing: its 40 zero digits read as a number in the script.
const NodeAttributeKind s_nodeAttributes[] = {
    {L"agentCertificateFingerprint", L"string"},
    {L"agentCertificateMappingData", L"string"},
    {L"agentCertificateMappingMethod", L"int32"},
    {L"agentCertificateSubject", L"string"},
    {L"agentId", L"string"},
    {L"agentPlatformName", L"string"},
    {L"agentProxy", L"null"},
    {L"agentTlsMode", L"int32"},
    {L"agentVersion", L"string"},
    {L"bootTime", L"int64"},
    {L"bridgeBaseAddress", L"string"},
    {L"capabilities", L"uint64"},
    {L"cipDeviceType", L"int32"},
    {L"cipDeviceTypeAsText", L"string"},
    {L"cipExtendedStatus", L"int32"},
    {L"cipExtendedStatusAsText", L"string"},
    {L"cipState", L"int32"},
    {L"cipStateAsText", L"string"},
    {L"cipStatus", L"int32"},
    {L"cipStatusAsText", L"string"},
    {L"cipVendorCode", L"int32"},
    {L"cluster", L"null"},
    {L"componentAssets", L"array"},
    {L"components", L"null"},
    {L"dependentNodes", L"array"},
    {L"downSince", L"int64"},
    {L"driver", L"string"},
    {L"effectiveAgentProxy", L"null"},
    {L"effectiveIcmpProxy", L"null"},
    {L"effectiveSnmpProxy", L"null"},
    {L"etherNetIPAddress", L"object"},
    {L"expectedCapabilities", L"uint64"},
    {L"flags", L"uint32"},
    {L"hardwareComponents", L"array"},
    {L"hasAgentIfXCounters", L"boolean"},
    {L"hasEntityMIB", L"boolean"},
    {L"hasIfXTable", L"boolean"},
    {L"hasServiceManager", L"boolean"},
    {L"hasUserAgent", L"boolean"},
    {L"hasVLANs", L"boolean"},
    {L"hasWinPDH", L"boolean"},
    {L"hypervisorInfo", L"string"},
    {L"hypervisorType", L"string"},
    {L"icmpAverageRTT", L"null"},
    {L"icmpLastRTT", L"null"},
    {L"icmpMaxRTT", L"null"},
    {L"icmpMinRTT", L"null"},
    {L"icmpPacketLoss", L"null"},
    {L"icmpProxy", L"null"},
    {L"interfaces", L"array"},
    {L"is802_1x", L"boolean"},
    {L"isAgent", L"boolean"},
    {L"isAgentRestartPending", L"boolean"},
    {L"isBridge", L"boolean"},
    {L"isCDP", L"boolean"},
    {L"isDecommissioned", L"boolean"},
    {L"isEtherNetIP", L"boolean"},
    {L"isExternalGateway", L"boolean"},
    {L"isLLDP", L"boolean"},
    {L"isLocalManagement", L"boolean"},
    {L"isLocalMgmt", L"boolean"},
    {L"isModbusTCP", L"boolean"},
    {L"isNativeAgent", L"boolean"},
    {L"isNDP", L"boolean"},
    {L"isNETCONF", L"boolean"},
    {L"isObserved", L"boolean"},
    {L"isOSPF", L"boolean"},
    {L"isPAE", L"boolean"},
    {L"isPrinter", L"boolean"},
    {L"isProfiNet", L"boolean"},
    {L"isRemotelyManaged", L"boolean"},
    {L"isRouter", L"boolean"},
    {L"isSMCLP", L"boolean"},
    {L"isSNMP", L"boolean"},
    {L"isSONMP", L"boolean"},
    {L"isSSH", L"boolean"},
    {L"isSSHCommandChannelAvailable", L"boolean"},
    {L"isSSHInteractiveChannelAvailable", L"boolean"},
    {L"isSTP", L"boolean"},
    {L"isVirtual", L"boolean"},
    {L"isVRRP", L"boolean"},
    {L"isWirelessAP", L"boolean"},
    {L"isWirelessController", L"boolean"},
    {L"lastAgentCommTime", L"int64"},
    {L"modbusProxy", L"null"},
    {L"modbusProxyId", L"uint32"},
    {L"modbusTCPPort", L"int32"},
    {L"modbusUnitId", L"int32"},
    {L"netconfCapabilities", L"array"},
    {L"netconfPort", L"int32"},
    {L"netconfProxy", L"null"},
    {L"netconfProxyId", L"uint32"},
    {L"networkPathCheckResult", L"object"},
    {L"nodeSubType", L"string"},
    {L"nodeType", L"int32"},
    {L"observationPoints", L"array"},
    {L"ospfAreas", L"null"},
    {L"ospfNeighbors", L"null"},
    {L"ospfRouterId", L"null"},
    {L"physicalContainer", L"null"},
    {L"physicalContainerId", L"uint32"},
    {L"platformName", L"string"},
    {L"pollCountForStatusChange", L"uint32"},
    {L"primaryHostName", L"string"},
    {L"productCode", L"string"},
    {L"productName", L"string"},
    {L"productVersion", L"string"},
    {L"rack", L"null"},
    {L"rackHeight", L"int32"},
    {L"rackId", L"int32"},
    {L"rackPosition", L"int32"},
    {L"runtimeFlags", L"uint32"},
    {L"serialNumber", L"string"},
    {L"snmpAgentNames", L"array"},
    {L"snmpOID", L"string"},
    {L"snmpProxy", L"null"},
    {L"snmpProxyId", L"uint32"},
    {L"snmpSysContact", L"string"},
    {L"snmpSysLocation", L"string"},
    {L"snmpSysName", L"string"},
    {L"snmpVersion", L"int32"},
    {L"softwarePackages", L"array"},
    {L"sysDescription", L"string"},
    {L"tunnel", L"null"},
    {L"vendor", L"string"},
    {L"vlans", L"null"},
    {L"wirelessDomain", L"null"},
    {L"wirelessDomainId", L"uint32"},
    {L"wirelessStations", L"null"},
    {L"zone", L"null"},
    {L"zoneProxyAssignments", L"int32"},
    {L"zoneProxyStatus", L"int32"},
    {L"zoneUIN", L"int32"},
};
// The count ties the table to a fixed size: a row added or lost without changing 133 stops the
// build. A new attribute therefore needs both a row and a new count here.
static_assert(sizeof(s_nodeAttributes) / sizeof(s_nodeAttributes[0]) == 133, "every attribute of the node but the hardware identifier");

// For "vendor" this gives "return typeof($object->vendor);". The name goes into the script as it
// stands, so it has to be a valid attribute name.
std::wstring KindOf(const wchar_t *name)
{
   return std::wstring(L"return typeof($object->") + name + L");";
}
} // namespace

TEST_F(NetObjScriptTest, EveryNodeAttributeHasItsKindAndIsListed)
{
   // The list belongs to the class and not to one node, so it is fetched once. The loop goes from
   // the table to the list only: a listed name that has no row is not noticed here.
   const StringSet &listed = g_ovslNodeClass.scanAttributes();
   for (const NodeAttributeKind &attribute : s_nodeAttributes)
   {
      // The script runs without a user, so a null in the table means that the node has no such
      // value and not that a right was missing.
      EXPECT_EQ(Run(KindOf(attribute.name).c_str(), node), attribute.type) << attribute.name;
      EXPECT_TRUE(listed.contains(attribute.name)) << attribute.name;
   }
   // This attribute has no row in the table, so only its listing is checked here; its value is
   // compared in the next test.
   EXPECT_TRUE(listed.contains(L"hardwareId"));
}

TEST_F(NetObjScriptTest, NodeAttributesShowTheNodesOwnValues)
{
   node->setCapabilities(NC_IS_OSPF | NC_IS_NATIVE_AGENT | NC_IS_LOCAL_MGMT);
   node->setFlagBits(0x10000, true);
   node->setPrimaryHostName(L"switch.example");
   // These values take the path of a client's edit. Fields left out of the message keep their
   // state, which is why snmpProxy still reads null and its identifier 0.
   OVCPMessage change;
   change.setField(VID_AGENT_PROXY, spareNode->getId());
   // The site is a plain container, so it shows up as physicalContainer while rack stays null and
   // rackId stays 0.
   change.setField(VID_PHYSICAL_CONTAINER_ID, site->getId());
   // The casts choose the integer width that setField stores; a bare literal would go in as a
   // 32-bit number.
   change.setField(VID_RACK_HEIGHT, static_cast<int16_t>(3));
   change.setField(VID_RACK_POSITION, static_cast<int16_t>(7));
   change.setField(VID_NETCONF_PORT, static_cast<uint16_t>(8300));
   // A refused edit ends the test here, so the comparisons below never run against a node that was
   // not changed.
   ASSERT_EQ(node->modifyFromMessage(change, nullptr), 0u);
   // The second edit goes the other way and makes "switch" the agent proxy of the spare node. That
   // entry is what dependentNodes of "switch" reports at the end.
   OVCPMessage dependency;
   dependency.setField(VID_AGENT_PROXY, node->getId());
   ASSERT_EQ(spareNode->modifyFromMessage(dependency, nullptr), 0u);

   // Several rows join booleans without a separator, so four true values read "truetruetruetrue";
   // the pairs check that the short and the long name of an attribute agree. The last row shows
   // that names are case-sensitive: "IsSNMP" ends in error 15.
   const struct
   {
      const wchar_t *source;
      const wchar_t *expected;
   } cases[] = {
       {L"return $object->isAgent .. $object->isNativeAgent .. $object->isLocalMgmt .. $object->isLocalManagement;", L"truetruetruetrue"},
       {L"return $object->isPAE .. $object->is802_1x .. $object->isSONMP .. $object->isNDP;", L"falsefalsefalsefalse"},
       {L"return $object->isExternalGateway .. $object->isRemotelyManaged;", L"truetrue"},
       {L"return $object->capabilities == 0x52;", L"true"},
       {L"return typeof($object->ospfAreas) .. ' ' .. $object->ospfRouterId;", L"array 0.0.0.0"},
       {L"return $object->agentProxy->name .. ' ' .. ($object->snmpProxy == null) .. ' ' .. $object->snmpProxyId;", L"spare-node true 0"},
       {L"return $object->physicalContainer->name .. ' ' .. ($object->rack == null) .. ' ' .. $object->rackId;", L"site true 0"},
       {L"return $object->physicalContainerId == $other->id;", L"true"},
       {L"return $object->rackHeight .. ' ' .. $object->rackPosition .. ' ' .. $object->netconfPort;", L"3 7 8300"},
       {L"return $object->driver .. ' ' .. $object->primaryHostName;", L"GENERIC switch.example"},
       {L"return $object->hardwareId;", L"0000000000000000000000000000000000000000"},
       {L"return $object->isVirtual .. ' ' .. $object->nodeType;", L"false 0"},
       {L"return $object->IsSNMP;", L"error 15"},
   };
   // The site is passed as "$other" because the row on physicalContainerId compares with its
   // identifier.
   for (const auto &c : cases)
      EXPECT_EQ(Run(c.source, node, ScriptUser::NONE, site), c.expected) << c.source;
   // This check stands apart from the table since it needs the spare node, not the site, as
   // "$other".
   EXPECT_EQ(Run(L"return $object->dependentNodes[0]->id == $other->id and $object->dependentNodes[0]->isAgentProxy;", node,
                 ScriptUser::NONE, spareNode),
             L"true");
}
