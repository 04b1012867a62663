// The script class "Node": every attribute of a node after those of its base classes, the switches of
// its polling and protocol flags, the method that lists installed packages through a filter, and the
// method groups whose handlers live with the node class (node-methods.h), and the traces of a path
// to another node.
#include "../script-objects/dctarget-methods.h"
#include "../script-objects/node-methods.h"

#include "ovcore-script-objects-node.h"

#include "ovcore-classes-wirelessdomain.h"
#include "ovcore-kernel-ndd.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-relations.h"
#include "ovcore-script-objects-helpers.h"
#include "ovcore-script-objects-inventory.h"

#include <eipclient.h>
#include <ovsl-array.h>
#include <ovsl-errors.h>
#include <ovsl-netclasses.h>
#include <ovsnmp-oid.h>
#include <ovsrv-vlan.h>
#include <ovsrvndd.h>
#include <ovsl-vm.h>
#include <ovtext.h>

// Makes nodes readable and controllable from scripts through one class object. An attribute read
// enters getAttr, which asks the base class first and then searches a table that pairs each name
// with a small reader function; the reader takes the node out of the shared object pointer and
// wraps what it finds in a value of the calling VM. Method calls go through m_methods, which the
// constructor fills from the tables here and from the groups defined elsewhere. The readers keep
// no state of their own, so each read shows the node as it is at that moment.
OVSL_NodeClass g_ovslNodeClass;

namespace
{
using Object = std::shared_ptr<NetObj>;

// The cast is unchecked: the object must be a node, which holds as long as this class is used for
// nodes alone. The reference is good only while the caller's shared pointer keeps the object
// alive.
Node &NodeOf(const Object &object)
{
   return static_cast<Node &>(*object);
}

bool HasCapability(const Object &object, uint64_t capability)
{
   // A mask with several bits asks for any one of them, not for all: wirelessStations passes the
   // controller and access point bits together, and a node with either one qualifies.
   return (NodeOf(object).getCapabilities() & capability) != 0;
}

OVSL_Value *WirelessDomainOf(const Object &object, OVSL_VM *vm)
{
   std::shared_ptr<WirelessDomain> domain = NodeOf(object).getWirelessDomain();
   // A node without a domain yields a null value of the VM, not a null pointer. The difference
   // matters in getAttr, where a null pointer stands for a name that was not found.
   return (domain != nullptr) ? domain->createOVSLObject(vm) : vm->createValue();
}

// The mask is a template argument so that each table row gets a plain function of its own with the
// reader's signature, without a lambda per bit.
template <uint64_t Mask> OVSL_Value *CapabilityOf(const Object &object, OVSL_VM *vm)
{
   return vm->createValue(HasCapability(object, Mask));
}

// Common end of the attributes that hand out another object. The script object is made by the
// target itself, so its script class follows its real type, and a missing target becomes a script
// null.
OVSL_Value *ObjectOrNull(OVSL_VM *vm, const std::shared_ptr<NetObj> &object)
{
   return (object != nullptr) ? object->createOVSLObject(vm) : vm->createValue();
}

// Identifier 0 finds no object, so it needs no case of its own.
OVSL_Value *ObjectById(OVSL_VM *vm, uint32_t id, int objectClass = -1)
{
   // Callers that accept whatever object has the identifier leave the class at -1; the rack
   // attribute passes OBJECT_RACK, so a container of another class comes out as null.
   return ObjectOrNull(vm, FindObjectById(id, objectClass));
}

// Gives the configured identifier as it stands, with no lookup: 0 stays 0, and the identifier of
// an object that no longer exists is still shown. ProxyOf turns the same identifier into an object
// or null.
template <ProxyKind Kind> OVSL_Value *ProxyIdOf(const Object &object, OVSL_VM *vm)
{
   return vm->createValue(NodeOf(object).getProxyId(Kind));
}

// Shows the proxy set on the node itself; EffectiveProxyOf shows the one that comes out once the
// node has made its choice, so the two attributes of one kind can differ.
template <ProxyKind Kind> OVSL_Value *ProxyOf(const Object &object, OVSL_VM *vm)
{
   return ObjectById(vm, NodeOf(object).getProxyId(Kind));
}

template <ProxyKind Kind> OVSL_Value *EffectiveProxyOf(const Object &object, OVSL_VM *vm)
{
   // AVAILABLE is asked for here, where the data collection code asks for PRIMARY and BACKUP
   // separately, so a script gets one proxy and not the pair.
   return ObjectById(vm, NodeOf(object).getEffectiveProxy(Kind, ProxySelection::AVAILABLE));
}

// Without samples, or without a collector for the primary address, the statistic is null.
template <IcmpStatFunction Function> OVSL_Value *IcmpStatisticOf(const Object &object, OVSL_VM *vm)
{
   // The size is given again in the call below, so both numbers have to change together. The
   // statistic arrives as text and is passed to the script as text.
   wchar_t buffer[64];
   return (NodeOf(object).getIcmpStatistic(nullptr, Function, buffer, 64) == DCE_SUCCESS) ? vm->createValue(buffer) : vm->createValue();
}

// Takes the String by reference, so a reader can pass a getter's temporary directly: it lives
// until the full call has ended. An empty String is passed on as empty text and does not become
// null.
OVSL_Value *Text(OVSL_VM *vm, const String &text)
{
   return vm->createValue(text.cstr());
}

// A container that is no rack answers the int32 0, not its identifier.
OVSL_Value *RackIdOf(const Object &object, OVSL_VM *vm)
{
   // The lookup is limited to racks. For a node mounted in a chassis with identifier 12,
   // physicalContainerId gives 12 while rackId gives 0 and rack gives null.
   std::shared_ptr<NetObj> rack = FindObjectById(NodeOf(object).getPhysicalContainerId(), OBJECT_RACK);
   return (rack != nullptr) ? vm->createValue(rack->getId()) : vm->createValue(static_cast<int32_t>(0));
}

OVSL_Value *DependentNodesOf(const Object &object, OVSL_VM *vm)
{
   // The list is owned here and freed on return. It is used without a null test, so
   // GetNodeDependencies has to return a list even for a node nothing depends on.
   std::unique_ptr<StructArray<DependentNode>> dependencies(GetNodeDependencies(object->getId()));
   // Created before the loop, so a node without dependents gives an empty array and a script can
   // iterate over it without a null test.
   auto array = new OVSL_Array(vm);
   for (int i = 0; i < dependencies->size(); i++)
      array->append(CreateNodeDependencyScriptObject(vm, *dependencies->get(i)));
   return vm->createValue(array);
}

OVSL_Value *VlansOf(const Object &object, OVSL_VM *vm)
{
   std::shared_ptr<VlanList> vlans = NodeOf(object).getVlans();
   // Null and empty differ here: no VLAN list on the node gives null, while a list without entries
   // gives an empty array.
   if (vlans == nullptr)
      return vm->createValue();
   auto array = new OVSL_Array(vm);
   // The node's identifier goes along with each VLAN, since the VLAN entry is passed without the
   // node it was read from.
   for (int i = 0; i < vlans->size(); i++)
      array->append(CreateVlanScriptObject(vm, *vlans->get(i), object->getId()));
   return vm->createValue(array);
}

// Shared by the SNMP agent names and the NETCONF capabilities. The array keeps the order of the
// list and its duplicates, and an empty list gives an empty array.
OVSL_Value *StringsOf(OVSL_VM *vm, const StringList &strings)
{
   auto array = new OVSL_Array(vm);
   for (int i = 0; i < strings.size(); i++)
      array->append(vm->createValue(strings.get(i)));
   return vm->createValue(array);
}

OVSL_Value *SnmpAgentNamesOf(const Object &object, OVSL_VM *vm)
{
   // The getter fills a list supplied by its caller, so the names are gathered in this local one
   // before they are turned into values.
   StringList names;
   NodeOf(object).getAdditionalSnmpAgentNames(&names);
   return StringsOf(vm, names);
}

OVSL_Value *SnmpOidOf(const Object &object, OVSL_VM *vm)
{
   // Held in a local variable because the conversion below reads its length and its elements in
   // separate calls; both then come from the same identifier even if a poll changes the node in
   // between.
   SNMP_ObjectId oid = NodeOf(object).getSnmpObjectId();
   // The text is built in this local buffer, so it has to be turned into a value before the
   // function returns. The 640 in the call below must stay equal to the size here.
   wchar_t buffer[640];
   return vm->createValue(SnmpConvertOIDToTextW(oid.length(), oid.value(), buffer, 640));
}

OVSL_Value *HardwareIdOf(const Object &object, OVSL_VM *vm)
{
   NodeHardwareId id = NodeOf(object).getHardwareId();
   // Two hexadecimal digits for each byte and one place for the terminator: an identifier of 20
   // bytes would need 41 characters. There is no room for separators between the bytes.
   wchar_t buffer[HARDWARE_ID_LENGTH * 2 + 1];
   return vm->createValue(BinToStrExW(id.value(), HARDWARE_ID_LENGTH, buffer, 0));
}

OVSL_Value *BridgeBaseAddressOf(const Object &object, OVSL_VM *vm)
{
   // The notation is named explicitly because scripts may compare this text; another one would
   // change what they see for the same address.
   return Text(vm, NodeOf(object).getBridgeBaseAddress().toString(MacAddressNotation::COLON_SEPARATED));
}

// A node no configuration poll has bound a driver to yet is served by the generic one.
OVSL_Value *DriverNameOf(const Object &object, OVSL_VM *vm)
{
   NetworkDeviceDriver *driver = NodeOf(object).getDriver();
   // The fallback is looked up only when the node has no driver, and its result is used without a
   // null test, so a lookup with a null name has to find a driver.
   return vm->createValue(((driver != nullptr) ? driver : FindDriverByName(nullptr))->getName());
}

OVSL_Value *OspfRouterIdOf(const Object &object, OVSL_VM *vm)
{
   // The capability is tested first, so that a node which does not run OSPF gives null and not the
   // address form of an identifier that means nothing for it.
   return HasCapability(object, NC_IS_OSPF) ? Text(vm, InetAddress(NodeOf(object).getOspfRouterId()).toString()) : vm->createValue();
}

OVSL_Value *ComponentsOf(const Object &object, OVSL_VM *vm)
{
   std::shared_ptr<ComponentTree> tree = NodeOf(object).getComponents();
   // The shared pointer goes along with the call, not just the root component, so the script side
   // can hold on to the tree if the node replaces it later.
   return (tree != nullptr) ? ComponentTree::getRootForOVSL(vm, tree) : vm->createValue();
}

// Returns the fields by value, so each attribute works on a copy taken for that one read; two
// attributes read one after the other may come from different polls. The extended status is cut
// out of the status word as bits 4 to 7: 0x0035 shifted right by 4 and masked with 0xF gives 3.
CipIdentityFields CipOf(const Object &object)
{
   return NodeOf(object).getCipIdentity();
}

// Maps the names scripts use to their readers, so renaming an entry breaks scripts. Some names are
// aliases and must stay in step: isAgent and isNativeAgent share bit 1, isSONMP and isNDP bit 9,
// isPAE and is802_1x bit 13. The capability bits are written as numbers here, so a change to the
// capability constants has to be repeated in these rows. A reader without a result returns an
// empty value of the VM, never a null pointer.
const OVSL_AttributeReader<Object> s_nodeAttributes[] = {
    {"agentCertificateFingerprint",
     [](const Object &o, OVSL_VM *vm) { return vm->createValue(NodeOf(o).getAgentCertificateFingerprint().cstr()); }},
    {"isSNMP", CapabilityOf<UINT64_C(1) << 0>},
    {"isAgent", CapabilityOf<UINT64_C(1) << 1>},
    {"isNativeAgent", CapabilityOf<UINT64_C(1) << 1>},
    {"isBridge", CapabilityOf<UINT64_C(1) << 2>},
    {"isRouter", CapabilityOf<UINT64_C(1) << 3>},
    {"isLocalMgmt", CapabilityOf<UINT64_C(1) << 4>},
    {"isLocalManagement", CapabilityOf<UINT64_C(1) << 4>},
    {"isPrinter", CapabilityOf<UINT64_C(1) << 5>},
    {"isOSPF", CapabilityOf<UINT64_C(1) << 6>},
    {"isSSH", CapabilityOf<UINT64_C(1) << 7>},
    {"isCDP", CapabilityOf<UINT64_C(1) << 8>},
    {"isSONMP", CapabilityOf<UINT64_C(1) << 9>},
    {"isNDP", CapabilityOf<UINT64_C(1) << 9>},
    {"isLLDP", CapabilityOf<UINT64_C(1) << 10>},
    {"isVRRP", CapabilityOf<UINT64_C(1) << 11>},
    {"hasVLANs", CapabilityOf<UINT64_C(1) << 12>},
    {"isPAE", CapabilityOf<UINT64_C(1) << 13>},
    {"is802_1x", CapabilityOf<UINT64_C(1) << 13>},
    {"isSTP", CapabilityOf<UINT64_C(1) << 14>},
    {"hasEntityMIB", CapabilityOf<UINT64_C(1) << 15>},
    {"hasIfXTable", CapabilityOf<UINT64_C(1) << 16>},
    {"hasAgentIfXCounters", CapabilityOf<UINT64_C(1) << 17>},
    {"hasWinPDH", CapabilityOf<UINT64_C(1) << 18>},
    {"isWirelessController", CapabilityOf<UINT64_C(1) << 19>},
    {"isSMCLP", CapabilityOf<UINT64_C(1) << 20>},
    {"hasUserAgent", CapabilityOf<UINT64_C(1) << 22>},
    {"isEtherNetIP", CapabilityOf<UINT64_C(1) << 23>},
    {"isModbusTCP", CapabilityOf<UINT64_C(1) << 24>},
    {"isProfiNet", CapabilityOf<UINT64_C(1) << 25>},
    {"isWirelessAP", CapabilityOf<UINT64_C(1) << 30>},
    {"hasServiceManager", CapabilityOf<UINT64_C(1) << 34>},
    {"isSSHInteractiveChannelAvailable", CapabilityOf<UINT64_C(1) << 35>},
    {"isSSHCommandChannelAvailable", CapabilityOf<UINT64_C(1) << 36>},
    {"isNETCONF", CapabilityOf<UINT64_C(1) << 38>},
    {"isAgentRestartPending", [](const Object &o, OVSL_VM *vm) { return vm->createValue((o->getState() & (1u << 25)) != 0); }},
    {"isExternalGateway", [](const Object &o, OVSL_VM *vm) { return vm->createValue((o->getFlags() & 0x10000) != 0); }},
    {"isRemotelyManaged", [](const Object &o, OVSL_VM *vm) { return vm->createValue((o->getFlags() & 0x10000) != 0); }},
    {"isObserved", [](const Object &o, OVSL_VM *vm) { return vm->createValue(NodeOf(o).isObserved()); }},
    {"isVirtual", [](const Object &o, OVSL_VM *vm) { return vm->createValue((NodeOf(o).getNodeType() == 2) || (NodeOf(o).getNodeType() == 4)); }},
    {"agentCertificateMappingMethod", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(NodeOf(o).getCertificateMappingMethod())); }},
    {"agentTlsMode", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(NodeOf(o).getAgentTlsMode())); }},
    {"bootTime", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int64_t>(NodeOf(o).getBootTime())); }},
    {"capabilities", [](const Object &o, OVSL_VM *vm) { return vm->createValue(NodeOf(o).getCapabilities()); }},
    {"downSince", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int64_t>(NodeOf(o).getDownSince())); }},
    {"expectedCapabilities", [](const Object &o, OVSL_VM *vm) { return vm->createValue(NodeOf(o).getExpectedCapabilities()); }},
    {"flags", [](const Object &o, OVSL_VM *vm) { return vm->createValue(o->getFlags()); }},
    {"lastAgentCommTime", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int64_t>(NodeOf(o).getLastAgentCommTime())); }},
    {"modbusProxyId", ProxyIdOf<ProxyKind::MODBUS>},
    {"modbusTCPPort", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(NodeOf(o).getModbusTcpPort())); }},
    {"modbusUnitId", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(NodeOf(o).getModbusUnitId())); }},
    {"netconfPort", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(NodeOf(o).getNetconfPort())); }},
    {"netconfProxyId", ProxyIdOf<ProxyKind::NETCONF>},
    {"nodeType", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(NodeOf(o).getNodeType())); }},
    {"physicalContainerId", [](const Object &o, OVSL_VM *vm) { return vm->createValue(NodeOf(o).getPhysicalContainerId()); }},
    {"rackId", RackIdOf},
    {"pollCountForStatusChange", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<uint32_t>(NodeOf(o).getRequiredPollCount())); }},
    {"rackHeight", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(NodeOf(o).getRackHeight())); }},
    {"rackPosition", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(NodeOf(o).getRackPosition())); }},
    {"runtimeFlags", [](const Object &o, OVSL_VM *vm) { return vm->createValue(NodeOf(o).getRuntimeFlags()); }},
    {"snmpProxyId", ProxyIdOf<ProxyKind::SNMP>},
    {"snmpVersion", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(NodeOf(o).getSnmpVersion())); }},
    {"zoneUIN", [](const Object &o, OVSL_VM *vm) { return vm->createValue(o->getZoneUIN()); }},
    {"agentCertificateMappingData", [](const Object &o, OVSL_VM *vm) { return Text(vm, NodeOf(o).getCertificateMappingData()); }},
    {"agentCertificateSubject", [](const Object &o, OVSL_VM *vm) { return Text(vm, NodeOf(o).getAgentCertificateSubject()); }},
    {"agentId", [](const Object &o, OVSL_VM *vm) { return Text(vm, NodeOf(o).getAgentId().toString()); }},
    {"agentPlatformName", [](const Object &o, OVSL_VM *vm) { return Text(vm, NodeOf(o).getAgentPlatformName()); }},
    {"agentVersion", [](const Object &o, OVSL_VM *vm) { return Text(vm, NodeOf(o).getAgentVersion()); }},
    {"bridgeBaseAddress", BridgeBaseAddressOf},
    {"driver", DriverNameOf},
    {"hardwareId", HardwareIdOf},
    {"hypervisorInfo", [](const Object &o, OVSL_VM *vm) { return Text(vm, NodeOf(o).getHypervisorInfo()); }},
    {"hypervisorType", [](const Object &o, OVSL_VM *vm) { return Text(vm, NodeOf(o).getHypervisorType()); }},
    {"nodeSubType", [](const Object &o, OVSL_VM *vm) { return Text(vm, NodeOf(o).getNodeSubType()); }},
    {"platformName", [](const Object &o, OVSL_VM *vm) { return Text(vm, NodeOf(o).getPlatformName()); }},
    {"primaryHostName", [](const Object &o, OVSL_VM *vm) { return Text(vm, NodeOf(o).getPrimaryHostName()); }},
    {"productCode", [](const Object &o, OVSL_VM *vm) { return Text(vm, NodeOf(o).getProductCode()); }},
    {"productName", [](const Object &o, OVSL_VM *vm) { return Text(vm, NodeOf(o).getProductName()); }},
    {"productVersion", [](const Object &o, OVSL_VM *vm) { return Text(vm, NodeOf(o).getProductVersion()); }},
    {"serialNumber", [](const Object &o, OVSL_VM *vm) { return Text(vm, NodeOf(o).getSerialNumber()); }},
    {"snmpOID", SnmpOidOf},
    {"snmpSysContact", [](const Object &o, OVSL_VM *vm) { return Text(vm, NodeOf(o).getSysContact()); }},
    {"snmpSysLocation", [](const Object &o, OVSL_VM *vm) { return Text(vm, NodeOf(o).getSysLocation()); }},
    {"snmpSysName", [](const Object &o, OVSL_VM *vm) { return Text(vm, NodeOf(o).getSysName()); }},
    {"sysDescription", [](const Object &o, OVSL_VM *vm) { return Text(vm, NodeOf(o).getSysDescription()); }},
    {"vendor", [](const Object &o, OVSL_VM *vm) { return Text(vm, NodeOf(o).getVendor()); }},
    {"cipDeviceType", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(CipOf(o).deviceType)); }},
    {"cipDeviceTypeAsText", [](const Object &o, OVSL_VM *vm) { return vm->createValue(CIP_DeviceTypeNameFromCode(CipOf(o).deviceType)); }},
    {"cipExtendedStatus", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>((CipOf(o).status >> 4) & 0xF)); }},
    {"cipExtendedStatusAsText", [](const Object &o, OVSL_VM *vm) { return vm->createValue(CIP_DecodeExtendedDeviceStatus(CipOf(o).status)); }},
    {"cipState", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(CipOf(o).state)); }},
    {"cipStateAsText", [](const Object &o, OVSL_VM *vm) { return vm->createValue(CIP_DeviceStateTextFromCode(CipOf(o).state)); }},
    {"cipStatus", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(CipOf(o).status)); }},
    {"cipStatusAsText", [](const Object &o, OVSL_VM *vm) { return Text(vm, CIP_DecodeDeviceStatus(CipOf(o).status)); }},
    {"cipVendorCode", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(CipOf(o).vendorCode)); }},
    {"agentProxy", ProxyOf<ProxyKind::AGENT>},
    {"cluster", [](const Object &o, OVSL_VM *vm) { return NodeOf(o).getClusterForOVSL(vm); }},
    {"effectiveAgentProxy", EffectiveProxyOf<ProxyKind::AGENT>},
    {"effectiveIcmpProxy", EffectiveProxyOf<ProxyKind::ICMP>},
    {"effectiveSnmpProxy", EffectiveProxyOf<ProxyKind::SNMP>},
    {"icmpProxy", ProxyOf<ProxyKind::ICMP>},
    {"modbusProxy", ProxyOf<ProxyKind::MODBUS>},
    {"netconfProxy", ProxyOf<ProxyKind::NETCONF>},
    {"physicalContainer", [](const Object &o, OVSL_VM *vm) { return ObjectById(vm, NodeOf(o).getPhysicalContainerId()); }},
    {"rack", [](const Object &o, OVSL_VM *vm) { return ObjectById(vm, NodeOf(o).getPhysicalContainerId(), OBJECT_RACK); }},
    {"snmpProxy", ProxyOf<ProxyKind::SNMP>},
    {"zone", [](const Object &o, OVSL_VM *vm) { return NodeOf(o).getZoneForOVSL(vm); }},
    {"components", ComponentsOf},
    {"dependentNodes", DependentNodesOf},
    {"etherNetIPAddress", [](const Object &o, OVSL_VM *vm) { return OVSL_InetAddressClass::createObject(vm, NodeOf(o).getEtherNetIPAddress()); }},
    {"netconfCapabilities", [](const Object &o, OVSL_VM *vm) { return StringsOf(vm, NodeOf(o).getNetconfCapabilities()); }},
    {"networkPathCheckResult", [](const Object &o, OVSL_VM *vm) { return CreatePathCheckResultScriptObject(vm, NodeOf(o).getNetworkPathCheckResult()); }},
    {"observationPoints", [](const Object &o, OVSL_VM *vm) { return NodeOf(o).getObservationPointsForOVSL(vm); }},
    {"ospfRouterId", OspfRouterIdOf},
    {"snmpAgentNames", SnmpAgentNamesOf},
    {"tunnel", [](const Object &o, OVSL_VM *vm) { return NodeOf(o).getTunnelForOVSL(vm); }},
    {"vlans", VlansOf},
    {"icmpLastRTT", IcmpStatisticOf<ICMP_STAT_LAST>},
    {"icmpMinRTT", IcmpStatisticOf<ICMP_STAT_MIN>},
    {"icmpMaxRTT", IcmpStatisticOf<ICMP_STAT_MAX>},
    {"icmpAverageRTT", IcmpStatisticOf<ICMP_STAT_AVERAGE>},
    {"icmpPacketLoss", IcmpStatisticOf<ICMP_STAT_LOSS>},
    {"zoneProxyAssignments", [](const Object &o, OVSL_VM *vm) { return NodeOf(o).getZoneProxyAssignmentsForOVSL(vm); }},
    {"zoneProxyStatus", [](const Object &o, OVSL_VM *vm) { return NodeOf(o).getZoneProxyStatusForOVSL(vm); }},
    {"componentAssets", [](const Object &o, OVSL_VM *vm) { return NodeOf(o).getComponentAssetsForOVSL(vm); }},
    {"hardwareComponents", [](const Object &o, OVSL_VM *vm) { return NodeOf(o).getHardwareComponentsForOVSL(vm); }},
    {"interfaces", [](const Object &o, OVSL_VM *vm) { return NodeOf(o).getInterfacesForOVSL(vm); }},
    {"isDecommissioned", [](const Object &o, OVSL_VM *vm) { return vm->createValue(NodeOf(o).getDecommissionTime() != 0); }},
    {"ospfAreas",
     [](const Object &o, OVSL_VM *vm) { return HasCapability(o, NC_IS_OSPF) ? NodeOf(o).getOSPFAreasForOVSL(vm) : vm->createValue(); }},
    {"ospfNeighbors",
     [](const Object &o, OVSL_VM *vm) { return HasCapability(o, NC_IS_OSPF) ? NodeOf(o).getOSPFNeighborsForOVSL(vm) : vm->createValue(); }},
    {"softwarePackages", [](const Object &o, OVSL_VM *vm) { return NodeOf(o).getSoftwarePackagesForOVSL(vm); }},
    {"wirelessDomain", WirelessDomainOf},
    {"wirelessDomainId",
     [](const Object &o, OVSL_VM *vm)
     {
        std::shared_ptr<WirelessDomain> domain = NodeOf(o).getWirelessDomain();
        // No domain gives the number 0 here, whereas wirelessDomain gives null for the same node.
        return vm->createValue((domain != nullptr) ? domain->getId() : 0u);
     }},
    {"wirelessStations", [](const Object &o, OVSL_VM *vm)
     { return HasCapability(o, NC_IS_WIFI_CONTROLLER | NC_IS_WIFI_AP) ? NodeOf(o).getWirelessStationsForOVSL(vm, 0) : vm->createValue(); }},
};

// getInstalledPackages([filter[, isRegex]]): a null filter is none.
int GetInstalledPackages(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   // The method is registered with -1 as its argument count, so the upper limit is checked here;
   // no arguments at all is a valid call.
   if (argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   const wchar_t *filter = nullptr;
   if ((argc > 0) && !argv[0]->isNull())
   {
      // Other types are refused, not converted: a number as filter ends with the error, and the
      // result is left unset.
      if (!argv[0]->isString())
         return OVSL_ERR_NOT_STRING;
      // The text is still owned by the argument and is not freed here; it is used only during this
      // call.
      filter = argv[0]->getValueAsCString();
   }
   // The second argument is read only if it was given, so a call with just a filter does not use
   // regular expressions.
   bool isRegex = (argc > 1) && argv[1]->isTrue();
   *result = NodeOf(OVSL_NetObjClass::objectOf(object)).getInstalledPackagesForOVSL(vm, filter, isRegex);
   // Success concerns the arguments; what the package listing produced is in the result.
   return OVSL_ERR_SUCCESS;
}

// traceRoute(destination) and traceL2Path(destination).
template <std::shared_ptr<NetworkPath> (*Trace)(const std::shared_ptr<Node> &, const std::shared_ptr<Node> &)>
int TracePath(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   // Held as a shared pointer for the whole trace, so the starting node cannot be destroyed while
   // the path is being followed.
   auto node = std::static_pointer_cast<Node>(OVSL_NetObjClass::objectOf(object));
   // The lambda captures the local pointer by reference, so the helper has to call it before it
   // returns and must not keep it. The destination is cast without a check, so the helper has to
   // pass nodes only. The argument is read without looking at the count, which the tables fix at
   // 1.
   return TraceNetworkPathFromScript([&node](const std::shared_ptr<NetObj> &destination)
                                     { return Trace(node, std::static_pointer_cast<Node>(destination)); }, vm, argv[0], result);
}

// The tracing function is a template argument, so both methods share one handler and differ only
// in the function it calls.
const NetObjMethod s_nodePathMethods[] = {
    {"traceL2Path", TracePath<TraceL2Path>, 1},
    {"traceRoute", TracePath<TraceRoute>, 1},
};

// A string literal cannot be a template argument, but an array with static storage can, so the
// names passed to FlagSwitch are defined here. Each text repeats the name of its method in the
// table below, and the two have to be changed together. Most switches work on a bit that disables
// something: enableAgent with true clears NF_DISABLE_AGENT.
constexpr wchar_t ENABLE_8021X[] = L"enable8021xStatusPolling";
constexpr wchar_t ENABLE_AGENT[] = L"enableAgent";
constexpr wchar_t ENABLE_DISCOVERY[] = L"enableDiscoveryPolling";
constexpr wchar_t ENABLE_ETHERNET_IP[] = L"enableEtherNetIP";
constexpr wchar_t ENABLE_ICMP[] = L"enableIcmp";
constexpr wchar_t ENABLE_MODBUS[] = L"enableModbusTcp";
constexpr wchar_t ENABLE_NETCONF[] = L"enableNetconf";
constexpr wchar_t ENABLE_PRIMARY_IP_PING[] = L"enablePrimaryIPPing";
constexpr wchar_t ENABLE_ROUTING_TABLE[] = L"enableRoutingTablePolling";
constexpr wchar_t ENABLE_SMCLP[] = L"enableSmclpPropertyPolling";
constexpr wchar_t ENABLE_SNMP[] = L"enableSnmp";
constexpr wchar_t ENABLE_SSH[] = L"enableSsh";
constexpr wchar_t ENABLE_TOPOLOGY[] = L"enableTopologyPolling";
constexpr wchar_t ENABLE_VNC[] = L"enableVnc";
constexpr wchar_t ENABLE_PERF_COUNT[] = L"enableWinPerfCountersCache";

// The primary IP ping bit asks for the ping, so only that switch sets its bit for true.
const NetObjMethod s_nodeMethods[] = {
    {"enable8021xStatusPolling", FlagSwitch<NF_DISABLE_8021X_STATUS_POLL, ENABLE_8021X>, 1},
    {"enableAgent", FlagSwitch<NF_DISABLE_AGENT, ENABLE_AGENT>, 1},
    {"enableDiscoveryPolling", FlagSwitch<NF_DISABLE_DISCOVERY_POLL, ENABLE_DISCOVERY>, 1},
    {"enableEtherNetIP", FlagSwitch<NF_DISABLE_ETHERNET_IP, ENABLE_ETHERNET_IP>, 1},
    {"enableIcmp", FlagSwitch<NF_DISABLE_ICMP, ENABLE_ICMP>, 1},
    {"enableModbusTcp", FlagSwitch<NF_DISABLE_MODBUS, ENABLE_MODBUS>, 1},
    {"enableNetconf", FlagSwitch<NF_DISABLE_NETCONF, ENABLE_NETCONF>, 1},
    {"enablePrimaryIPPing", FlagSwitch<NF_PING_PRIMARY_IP, ENABLE_PRIMARY_IP_PING, false>, 1},
    {"enableRoutingTablePolling", FlagSwitch<NF_DISABLE_ROUTE_POLL, ENABLE_ROUTING_TABLE>, 1},
    {"enableSmclpPropertyPolling", FlagSwitch<NF_DISABLE_SMCLP_PROPERTIES, ENABLE_SMCLP>, 1},
    {"enableSnmp", FlagSwitch<NF_DISABLE_SNMP, ENABLE_SNMP>, 1},
    {"enableSsh", FlagSwitch<NF_DISABLE_SSH, ENABLE_SSH>, 1},
    {"enableTopologyPolling", FlagSwitch<NF_DISABLE_TOPOLOGY_POLL, ENABLE_TOPOLOGY>, 1},
    {"enableVnc", FlagSwitch<NF_DISABLE_VNC, ENABLE_VNC>, 1},
    {"enableWinPerfCountersCache", FlagSwitch<NF_DISABLE_PERF_COUNT, ENABLE_PERF_COUNT>, 1},
    {"getInstalledPackages", GetInstalledPackages, -1},
};
} // namespace

// Runs once for the global class object and gathers the methods of all groups into one collection.
// The handlers defined here are local to this source, so scripts can reach them only because their
// tables are added; a new table needs a line of its own.
OVSL_NodeClass::OVSL_NodeClass()
{
   setName(L"Node");
   AddMethods(m_methods, GroupOf(s_nodeMethods));
   AddMethods(m_methods, NodeSnmpMethods());
   AddMethods(m_methods, NodeSettingMethods());
   AddMethods(m_methods, NodeLookupMethods());
   AddMethods(m_methods, NodeWebServiceMethods());
   AddMethods(m_methods, NodeAgentMethods());
   AddMethods(m_methods, NodeSessionMethods());
   // Kept as a table apart from the flag switches, but the methods end up in the same collection,
   // so a script sees no difference.
   AddMethods(m_methods, GroupOf(s_nodePathMethods));
}

// A base class attribute wins over a table entry of the same name, so an entry that repeats a base
// name would never be reached. The table is searched only when the base returns a null pointer; an
// attribute that exists but is empty comes back as a null value and ends the search.
OVSL_Value *OVSL_NodeClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_DCTargetClass::getAttr(object, name);
   // A name that is in neither place is left to the table search to answer, and its result is
   // returned unchanged.
   return (value != nullptr) ? value : getTableAttribute(object, name, s_nodeAttributes);
}
