// The script class "Node": its inventory, interfaces, OSPF and wireless attributes, the switches of
// its polling and protocol flags, and the method that lists installed packages through a filter.
#include "dctarget-methods.h"

#include "ovcore-script-objects-node.h"

#include "ovcore-classes-wirelessdomain.h"
#include "ovcore-nodes-node.h"

#include <ovsl-errors.h>
#include <ovsl-vm.h>

// Gives scripts their view of a node through two tables: attribute readers, which getAttr searches
// once the base class has found nothing, and methods, which the constructor registers. The code
// here reaches the node behind a script object through NodeOf. Readers whose data depends on a
// capability the node lacks give a script null, not an error.
OVSL_NodeClass g_ovslNodeClass;

namespace
{
using Object = std::shared_ptr<NetObj>;

// The cast is unchecked, so the object must be a Node. The reference does not keep the node alive;
// the caller's shared pointer has to outlast it.
Node &NodeOf(const Object &object)
{
   return static_cast<Node &>(*object);
}

// One matching bit is enough. A mask of two capabilities, as "wirelessStations" passes, therefore
// accepts a node that is either a controller or an access point.
bool HasCapability(const Object &object, uint64_t capability)
{
   return (NodeOf(object).getCapabilities() & capability) != 0;
}

OVSL_Value *WirelessDomainOf(const Object &object, OVSL_VM *vm)
{
   // The local shared pointer holds the domain while its script object is made, and one call gives
   // both the test and the use the same domain.
   std::shared_ptr<WirelessDomain> domain = NodeOf(object).getWirelessDomain();
   return (domain != nullptr) ? domain->createOVSLObject(vm) : vm->createValue();
}

const OVSL_AttributeReader<Object> s_nodeAttributes[] = {
    {"agentCertificateFingerprint",
     [](const Object &o, OVSL_VM *vm) { return vm->createValue(NodeOf(o).getAgentCertificateFingerprint().cstr()); }},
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
        // Without a domain the identifier is 0, whereas "wirelessDomain" is null in the same case,
        // so scripts test the two differently.
        return vm->createValue((domain != nullptr) ? domain->getId() : 0u);
     }},
    {"wirelessStations", [](const Object &o, OVSL_VM *vm)
     { return HasCapability(o, NC_IS_WIFI_CONTROLLER | NC_IS_WIFI_AP) ? NodeOf(o).getWirelessStationsForOVSL(vm, 0) : vm->createValue(); }},
};

// getInstalledPackages([filter[, isRegex]]): a null filter is none.
int GetInstalledPackages(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   // The method table gives -1 as the argument count here, where the switches give 1, so the limit
   // is kept in the handler: none, one or two arguments pass and three are refused.
   if (argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   const wchar_t *filter = nullptr;
   // The count is tested first because argv[0] may be read only when an argument was given. A null
   // skips the string check, so a script can pass null as the filter and still give the second
   // argument.
   if ((argc > 0) && !argv[0]->isNull())
   {
      if (!argv[0]->isString())
         return OVSL_ERR_NOT_STRING;
      filter = argv[0]->getValueAsCString();
   }
   bool isRegex = (argc > 1) && argv[1]->isTrue();
   *result = NodeOf(OVSL_NetObjClass::objectOf(object)).getInstalledPackagesForOVSL(vm, filter, isRegex);
   return OVSL_ERR_SUCCESS;
}
// A string literal cannot be a template argument, but a constant array at namespace scope can, so
// the names given to FlagSwitch are defined here. Each repeats the narrow name in the method table
// and has to change together with it.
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

OVSL_NodeClass::OVSL_NodeClass()
{
   setName(L"Node");
   AddMethods(m_methods, GroupOf(s_nodeMethods));
}

OVSL_Value *OVSL_NodeClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   // The base class goes first, so an attribute it knows hides one of the same name in the table.
   // A C++ null pointer means "not found here"; a script null is a real value and ends the search.
   // For "ospfAreas" on a node without OSPF the table thus answers with a script null, and the
   // attribute still counts as known.
   OVSL_Value *value = OVSL_DCTargetClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_nodeAttributes);
}
