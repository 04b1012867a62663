// The script classes of a node's inventory records: hardware components, software packages,
// wireless stations, OSPF areas and neighbours, dependent nodes, VLANs, traced paths and their
// hops and path check results.
#include "ovcore-config-tools-hardware.h"
#include "ovcore-config-tools-software-package.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-relations.h"
#include "ovcore-objects-script-read.h"
#include "ovcore-script-objects-inventory.h"
#include "ovcore-topology-ospf.h"
#include "ovcore-topology-paths.h"
#include "record-class.h"

#include <ovsl-array.h>
#include <ovsl-netclasses.h>
#include <ovsrv-vlan.h>
#include <ovsrv-wireless.h>
#include <ovtext.h>

#include <ctime>
#include <iterator>
#include <vector>

namespace
{
// Wraps inventory, topology and path records as script objects. A record type has a table that
// pairs attribute names with readers, and a class object built on that table; the Create functions
// at the end hand a record to the matching class object. Readers run when the script asks for an
// attribute, so those that follow an id or an interface index see the objects that exist at that
// moment. Text turns a null string into an empty one, while a single object or path address that
// is missing reads as null.
OVSL_Value *Text(OVSL_VM *vm, const wchar_t *text)
{
   return vm->createValue((text != nullptr) ? text : L"");
}

// Category 3 gives Memory; a number outside 0 to 6, such as -1 or 7, gives Other, the same as 0. A
// name added at the end of the list also needs the upper bound raised, or it is never returned.
const wchar_t *HardwareCategoryName(int32_t category)
{
   static const wchar_t *const names[] = {L"Other", L"Baseboard", L"Processor", L"Memory", L"Storage", L"Battery", L"NetworkAdapter"};
   return ((category >= 0) && (category <= 6)) ? names[category] : names[0];
}

using HW = HardwareComponent;
// The strings go through Text, so a null one reads as empty; numbers are passed as they are. The
// category is offered as a number too, which stays distinct where the name falls back to Other.
const OVSL_AttributeReader<HW> s_hardwareAttributes[] = {
    {"capacity", [](const HW &c, OVSL_VM *vm) { return vm->createValue(c.getCapacity()); }},
    {"category", [](const HW &c, OVSL_VM *vm) { return vm->createValue(c.getCategory()); }},
    {"categoryName", [](const HW &c, OVSL_VM *vm) { return vm->createValue(HardwareCategoryName(c.getCategory())); }},
    {"changeCode", [](const HW &c, OVSL_VM *vm) { return vm->createValue(c.getChangeCode()); }},
    {"description", [](const HW &c, OVSL_VM *vm) { return Text(vm, c.getDescription()); }},
    {"index", [](const HW &c, OVSL_VM *vm) { return vm->createValue(c.getIndex()); }},
    {"location", [](const HW &c, OVSL_VM *vm) { return Text(vm, c.getLocation()); }},
    {"model", [](const HW &c, OVSL_VM *vm) { return Text(vm, c.getModel()); }},
    {"partNumber", [](const HW &c, OVSL_VM *vm) { return Text(vm, c.getPartNumber()); }},
    {"serialNumber", [](const HW &c, OVSL_VM *vm) { return Text(vm, c.getSerialNumber()); }},
    {"type", [](const HW &c, OVSL_VM *vm) { return Text(vm, c.getType()); }},
    {"vendor", [](const HW &c, OVSL_VM *vm) { return Text(vm, c.getVendor()); }},
};

// Local time as "%Y%m%d"; empty when the time cannot be converted.
OVSL_Value *PackageDate(const SoftwarePackage &p, OVSL_VM *vm)
{
   time_t date = p.getInstallDate();
   struct tm local;
   // Starts empty so that a failed conversion returns an empty string. The 32 places leave ample
   // room for the digits of year, month and day.
   wchar_t text[32] = L"";
   if (localtime_r(&date, &local) != nullptr)
      wcsftime(text, 32, L"%Y%m%d", &local);
   return vm->createValue(text);
}

using SP = SoftwarePackage;
// The date attribute depends on the server's time zone, while timestamp gives the same moment as a
// plain number, which is the one to compare or subtract.
const OVSL_AttributeReader<SP> s_packageAttributes[] = {
    {"changeCode", [](const SP &p, OVSL_VM *vm) { return vm->createValue(p.getChangeCode()); }},
    {"date", PackageDate},
    {"description", [](const SP &p, OVSL_VM *vm) { return vm->createValue(p.getDescription().cstr()); }},
    {"name", [](const SP &p, OVSL_VM *vm) { return vm->createValue(p.getName().cstr()); }},
    {"timestamp", [](const SP &p, OVSL_VM *vm) { return vm->createValue(static_cast<int64_t>(p.getInstallDate())); }},
    {"uninstallKey", [](const SP &p, OVSL_VM *vm) { return vm->createValue(p.getUninstallKey().cstr()); }},
    {"user", [](const SP &p, OVSL_VM *vm) { return vm->createValue(p.getUserName().cstr()); }},
    {"url", [](const SP &p, OVSL_VM *vm) { return vm->createValue(p.getUrl().cstr()); }},
    {"vendor", [](const SP &p, OVSL_VM *vm) { return vm->createValue(p.getVendor().cstr()); }},
    {"version", [](const SP &p, OVSL_VM *vm) { return vm->createValue(p.getVersion().cstr()); }},
};

OVSL_Value *MacText(OVSL_VM *vm, const uint8_t *address)
{
   // Six bytes take 12 hex digits, 5 colons and a terminator, 18 characters in all, which is what
   // 6 * 3 reserves.
   wchar_t text[6 * 3];
   return vm->createValue(BinToStrExW(address, 6, text, L':'));
}

using WS = WirelessStationInfo;
// The two hardware addresses become text, while ipAddress becomes a script object of the library's
// address class.
const OVSL_AttributeReader<WS> s_stationAttributes[] = {
    {"accessPointId", [](const WS &s, OVSL_VM *vm) { return vm->createValue(s.apObjectId); }},
    {"bssid", [](const WS &s, OVSL_VM *vm) { return MacText(vm, s.bssid); }},
    {"ipAddress", [](const WS &s, OVSL_VM *vm) { return OVSL_InetAddressClass::createObject(vm, s.ipAddr); }},
    {"macAddress", [](const WS &s, OVSL_VM *vm) { return MacText(vm, s.macAddr); }},
    {"rfIndex", [](const WS &s, OVSL_VM *vm) { return vm->createValue(s.rfIndex); }},
    {"rfName", [](const WS &s, OVSL_VM *vm) { return vm->createValue(s.rfName); }},
    {"rssi", [](const WS &s, OVSL_VM *vm) { return vm->createValue(s.rssi); }},
    {"rxRate", [](const WS &s, OVSL_VM *vm) { return vm->createValue(s.rxRate); }},
    {"ssid", [](const WS &s, OVSL_VM *vm) { return vm->createValue(s.ssid); }},
    {"txRate", [](const WS &s, OVSL_VM *vm) { return vm->createValue(s.txRate); }},
    {"vlan", [](const WS &s, OVSL_VM *vm) { return vm->createValue(s.vlan); }},
};

// OSPF writes area and router identifiers in dotted form like IPv4 addresses, so the 32-bit number
// is formatted as one.
OVSL_Value *Ipv4Text(OVSL_VM *vm, uint32_t address)
{
   return vm->createValue(InetAddress(address).toString().cstr());
}

const OVSL_AttributeReader<OSPFArea> s_areaAttributes[] = {
    {"areaBorderRouterCount", [](const OSPFArea &a, OVSL_VM *vm) { return vm->createValue(a.areaBorderRouterCount); }},
    {"asBorderRouterCount", [](const OSPFArea &a, OVSL_VM *vm) { return vm->createValue(a.asBorderRouterCount); }},
    {"id", [](const OSPFArea &a, OVSL_VM *vm) { return Ipv4Text(vm, a.areaId); }},
    {"lsaCount", [](const OSPFArea &a, OVSL_VM *vm) { return vm->createValue(a.lsaCount); }},
};

// areaId has a value for a virtual neighbour and is null for an ordinary one, so a script should
// test isVirtual first. nodeId stays readable when the node itself can no longer be found.
const OVSL_AttributeReader<OSPFNeighbor> s_neighborAttributes[] = {
    {"areaId", [](const OSPFNeighbor &n, OVSL_VM *vm) { return n.isVirtual ? Ipv4Text(vm, n.areaId) : vm->createValue(); }},
    {"ifIndex", [](const OSPFNeighbor &n, OVSL_VM *vm) { return vm->createValue(n.ifIndex); }},
    {"ipAddress", [](const OSPFNeighbor &n, OVSL_VM *vm) { return OVSL_InetAddressClass::createObject(vm, n.ipAddress); }},
    {"isVirtual", [](const OSPFNeighbor &n, OVSL_VM *vm) { return vm->createValue(n.isVirtual); }},
    {"node", [](const OSPFNeighbor &n, OVSL_VM *vm) { return ReadableObjectForOVSL(vm, FindObjectById(n.nodeId, OBJECT_NODE)); }},
    {"nodeId", [](const OSPFNeighbor &n, OVSL_VM *vm) { return vm->createValue(n.nodeId); }},
    {"routerId", [](const OSPFNeighbor &n, OVSL_VM *vm) { return Ipv4Text(vm, n.routerId); }},
    {"state", [](const OSPFNeighbor &n, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(n.state)); }},
    {"stateText", [](const OSPFNeighbor &n, OVSL_VM *vm) { return vm->createValue(OSPFNeighborStateToText(n.state)); }},
};

// The table's size is part of the base type and is taken from the table, so a further attribute
// row needs no change here.
class OVSL_HardwareComponentClass : public OVSL_RecordClass<HW, std::size(s_hardwareAttributes)>
{
 public:
   OVSL_HardwareComponentClass() : OVSL_RecordClass(L"HardwareComponent", s_hardwareAttributes) {}
};

class OVSL_SoftwarePackageClass : public OVSL_RecordClass<SP, std::size(s_packageAttributes)>
{
 public:
   OVSL_SoftwarePackageClass() : OVSL_RecordClass(L"SoftwarePackage", s_packageAttributes) {}
};

class OVSL_OSPFAreaClass : public OVSL_RecordClass<OSPFArea, std::size(s_areaAttributes)>
{
 public:
   OVSL_OSPFAreaClass() : OVSL_RecordClass(L"OSPFArea", s_areaAttributes) {}
};

class OVSL_OSPFNeighborClass : public OVSL_RecordClass<OSPFNeighbor, std::size(s_neighborAttributes)>
{
 public:
   OVSL_OSPFNeighborClass() : OVSL_RecordClass(L"OSPFNeighbor", s_neighborAttributes) {}
};

OVSL_HardwareComponentClass s_hardwareComponentClass;
OVSL_SoftwarePackageClass s_softwarePackageClass;
// No class of its own is declared for this one: the compiler deduces the record type and the
// attribute count from the table.
OVSL_RecordClass s_wirelessStationClass(L"WirelessStation", s_stationAttributes);
OVSL_OSPFAreaClass s_ospfAreaClass;
OVSL_OSPFNeighborClass s_ospfNeighborClass;

// dependencyType is a bit mask, so one node can depend in several ways: 0x05 reads true for
// isAgentProxy and isICMPProxy and false for the other two.
template <uint32_t bit> OVSL_Value *DependencyBit(const DependentNode &d, OVSL_VM *vm)
{
   return vm->createValue((d.dependencyType & bit) != 0);
}

const OVSL_AttributeReader<DependentNode> s_dependencyAttributes[] = {
    {"id", [](const DependentNode &d, OVSL_VM *vm) { return vm->createValue(d.nodeId); }},
    {"isAgentProxy", DependencyBit<0x01>},
    {"isDataCollectionSource", DependencyBit<0x08>},
    {"isICMPProxy", DependencyBit<0x04>},
    {"isSNMPProxy", DependencyBit<0x02>},
    {"type", [](const DependentNode &d, OVSL_VM *vm) { return vm->createValue(d.dependencyType); }},
};

// The member ports resolved to the node's interfaces now, in port order: a port without such an
// interface is left out, and a node deleted since the copy was made leaves no members.
OVSL_Value *VlanInterfaces(const VlanInfo &vlan, OVSL_VM *vm)
{
   // Looked up once for all ports. The loop condition tests the pointer, so a missing node ends
   // the loop before findInterfaceObjectByIndex is reached.
   std::shared_ptr<NetObj> node = FindObjectById(vlan.getNodeId(), OBJECT_NODE);
   std::vector<std::shared_ptr<NetObj>> members;
   for (int i = 0; (node != nullptr) && (i < vlan.getNumPorts()); i++)
   {
      // Index 0 counts as no interface and is not looked up. With ports of index 3, 0 and 7 on a
      // node that has only interface 3, members ends with one entry.
      uint32_t ifIndex = vlan.getPort(i)->ifIndex;
      std::shared_ptr<NetObj> member = (ifIndex != 0) ? node->findInterfaceObjectByIndex(ifIndex) : nullptr;
      if (member != nullptr)
         members.push_back(member);
   }
   return ReadableObjectsForOVSL(vm, members);
}

const OVSL_AttributeReader<VlanInfo> s_vlanAttributes[] = {
    {"id", [](const VlanInfo &v, OVSL_VM *vm) { return vm->createValue(v.getVlanId()); }},
    {"interfaces", VlanInterfaces},
    {"name", [](const VlanInfo &v, OVSL_VM *vm) { return Text(vm, v.getName()); }},
};

class OVSL_NodeDependencyClass : public OVSL_RecordClass<DependentNode, std::size(s_dependencyAttributes)>
{
 public:
   OVSL_NodeDependencyClass() : OVSL_RecordClass(L"NodeDependency", s_dependencyAttributes) {}
};

class OVSL_VlanClass : public OVSL_RecordClass<VlanInfo, std::size(s_vlanAttributes)>
{
 public:
   OVSL_VlanClass() : OVSL_RecordClass(L"VLAN", s_vlanAttributes) {}
};

// The object's own script object, or null when it no longer exists.
OVSL_Value *ObjectValue(OVSL_VM *vm, uint32_t id, int objectClass)
{
   std::shared_ptr<NetObj> object = FindObjectById(id, objectClass);
   return (object != nullptr) ? object->createOVSLObject(vm) : vm->createValue();
}

using PathCheck = NetworkPathCheckResult;
// The ids are stored in the record while the objects are looked up when read, so rootCauseNodeId
// may be set where rootCauseNode is null. The description is built anew on each read.
const OVSL_AttributeReader<PathCheck> s_pathCheckAttributes[] = {
    {"description", [](const PathCheck &r, OVSL_VM *vm) { return vm->createValue(r.buildDescription().cstr()); }},
    {"reason", [](const PathCheck &r, OVSL_VM *vm) { return vm->createValue(r.reason); }},
    {"rootCauseFound", [](const PathCheck &r, OVSL_VM *vm) { return vm->createValue(r.rootCauseFound); }},
    {"rootCauseInterface", [](const PathCheck &r, OVSL_VM *vm) { return ObjectValue(vm, r.rootCauseInterfaceId, OBJECT_INTERFACE); }},
    {"rootCauseInterfaceId", [](const PathCheck &r, OVSL_VM *vm) { return vm->createValue(r.rootCauseInterfaceId); }},
    {"rootCauseNode", [](const PathCheck &r, OVSL_VM *vm) { return ObjectValue(vm, r.rootCauseNodeId, -1); }},
    {"rootCauseNodeId", [](const PathCheck &r, OVSL_VM *vm) { return vm->createValue(r.rootCauseNodeId); }},
};

// An address the hop or path does not have reads as null.
OVSL_Value *AddressText(OVSL_VM *vm, const InetAddress &address)
{
   return address.isValid() ? vm->createValue(address.toString().cstr()) : vm->createValue();
}

using Hop = NetworkPathElement;

// Only route and layer-2 hops leave a node by one of its interfaces.
OVSL_Value *HopInterface(const Hop &hop, OVSL_VM *vm)
{
   // In VPN and proxy hops ifIndex holds an object id, as toString below shows, so reading it as
   // an interface index would find a wrong interface or none. The null test on the object must
   // precede the call to getObjectClass.
   if (((hop.type != NETWORK_PATH_HOP_ROUTE) && (hop.type != NETWORK_PATH_HOP_L2_LINK)) || (hop.ifIndex == 0) || (hop.object == nullptr) ||
       (hop.object->getObjectClass() != OBJECT_NODE))
      return vm->createValue();
   // An index the node does not know, or no longer knows, gives null.
   std::shared_ptr<NetObj> iface = hop.object->findInterfaceObjectByIndex(hop.ifIndex);
   return (iface != nullptr) ? iface->createOVSLObject(vm) : vm->createValue();
}

// ifIndex is handed out as stored, so a script must look at type before using it: for VPN and
// proxy hops it is an object id. nodeId is 0 where the hop has no object, while node is null.
const OVSL_AttributeReader<Hop> s_hopAttributes[] = {
    {"ifIndex", [](const Hop &h, OVSL_VM *vm) { return vm->createValue(h.ifIndex); }},
    {"interface", HopInterface},
    {"name", [](const Hop &h, OVSL_VM *vm) { return vm->createValue(h.name); }},
    {"nextHop", [](const Hop &h, OVSL_VM *vm) { return AddressText(vm, h.nextHop); }},
    {"node", [](const Hop &h, OVSL_VM *vm) { return (h.object != nullptr) ? h.object->createOVSLObject(vm) : vm->createValue(); }},
    {"nodeId", [](const Hop &h, OVSL_VM *vm) { return vm->createValue((h.object != nullptr) ? h.object->getId() : 0u); }},
    {"route", [](const Hop &h, OVSL_VM *vm) { return AddressText(vm, h.route); }},
    {"type", [](const Hop &h, OVSL_VM *vm) { return vm->createValue(NetworkPathElementTypeName(h.type)); }},
};

// A hop printed by a script: "ROUTE core1 [12] ==> 10.0.0.1 (ifIndex=3)".
class OVSL_NetworkPathElementClass : public OVSL_RecordClass<Hop, sizeof(s_hopAttributes) / sizeof(s_hopAttributes[0])>
{
 public:
   OVSL_NetworkPathElementClass() : OVSL_RecordClass(L"NetworkPathElement", s_hopAttributes) {}

   // Builds the text in a fixed order: type name, object, intermediary, next hop, interface index.
   // Parts that do not apply are left out, but the space after the type name is written even if
   // nothing follows.
   void toString(StringBuffer *buffer, OVSL_Object *object) override
   {
      const Hop &hop = *static_cast<const Hop *>(object->getData());
      buffer->append(NetworkPathElementTypeName(hop.type));
      buffer->append(L" ");
      if (hop.object != nullptr)
         buffer->append(String::format(L"%ls [%u]", hop.object->getName(), hop.object->getId()));
      // Here ifIndex is the id of the object the hop goes through. A value of 57 with no such
      // object left prints " via unknown [57]".
      if (((hop.type == NETWORK_PATH_HOP_VPN) || (hop.type == NETWORK_PATH_HOP_PROXY)) && (hop.ifIndex != 0))
      {
         std::shared_ptr<NetObj> via = FindObjectById(hop.ifIndex);
         buffer->append(String::format(L" via %ls [%u]", (via != nullptr) ? via->getName() : L"unknown", hop.ifIndex));
      }
      if ((hop.type == NETWORK_PATH_HOP_ROUTE) && hop.nextHop.isValid())
         buffer->append(String::format(L" ==> %ls", hop.nextHop.toString().cstr()));
      // For route and layer-2 hops the same field is a real interface index; 0 means there is none
      // and prints nothing.
      if (((hop.type == NETWORK_PATH_HOP_ROUTE) || (hop.type == NETWORK_PATH_HOP_L2_LINK)) && (hop.ifIndex != 0))
         buffer->append(String::format(L" (ifIndex=%u)", hop.ifIndex));
   }
};

// Defined ahead of PathHops, which uses it to wrap the hops of a path.
OVSL_NetworkPathElementClass s_hopClass;

using PathRef = std::shared_ptr<NetworkPath>;

// Keeps the order of the path from index 0 up. A path without hops gives an empty array, not null,
// so a script can loop over the result without a test.
OVSL_Value *PathHops(const PathRef &path, OVSL_VM *vm)
{
   auto hops = new OVSL_Array(vm);
   for (int i = 0; i < path->getHopCount(); i++)
      hops->append(s_hopClass.create(vm, path->getHopInfo(i)));
   return vm->createValue(hops);
}

// The record is a shared pointer to the path, not the path itself, so the readers go through it to
// reach the data.
const OVSL_AttributeReader<PathRef> s_pathAttributes[] = {
    {"hopCount", [](const PathRef &p, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(p->getHopCount())); }},
    {"hops", PathHops},
    {"isComplete", [](const PathRef &p, OVSL_VM *vm) { return vm->createValue(p->isComplete()); }},
    {"sourceAddress", [](const PathRef &p, OVSL_VM *vm) { return AddressText(vm, p->getSourceAddress()); }},
};

OVSL_NodeDependencyClass s_dependencyClass;
OVSL_VlanClass s_vlanClass;
OVSL_RecordClass s_pathCheckClass(L"NetworkPathCheckResult", s_pathCheckAttributes);
OVSL_RecordClass s_pathClass(L"NetworkPath", s_pathAttributes);
} // namespace

OVSL_Value *CreateHardwareComponentScriptObject(OVSL_VM *vm, const HardwareComponent &component)
{
   return s_hardwareComponentClass.create(vm, component);
}

OVSL_Value *CreateSoftwarePackageScriptObject(OVSL_VM *vm, const SoftwarePackage &package)
{
   return s_softwarePackageClass.create(vm, package);
}

OVSL_Value *CreateWirelessStationScriptObject(OVSL_VM *vm, const WirelessStationInfo &station)
{
   return s_wirelessStationClass.create(vm, station);
}

OVSL_Value *CreateOSPFAreaScriptObject(OVSL_VM *vm, const OSPFArea &area)
{
   return s_ospfAreaClass.create(vm, area);
}

OVSL_Value *CreateOSPFNeighborScriptObject(OVSL_VM *vm, const OSPFNeighbor &neighbor)
{
   return s_ospfNeighborClass.create(vm, neighbor);
}

OVSL_Value *CreateNodeDependencyScriptObject(OVSL_VM *vm, const DependentNode &dependency)
{
   return s_dependencyClass.create(vm, dependency);
}

OVSL_Value *CreateVlanScriptObject(OVSL_VM *vm, const VlanInfo &vlan, uint32_t nodeId)
{
   // The new record is built with the node's id, which VlanInterfaces needs later to find the
   // interfaces behind the ports. It is handed over to adopt and must not be deleted here.
   return s_vlanClass.adopt(vm, new VlanInfo(vlan, nodeId));
}

OVSL_Value *CreatePathCheckResultScriptObject(OVSL_VM *vm, const NetworkPathCheckResult &result)
{
   return s_pathCheckClass.create(vm, result);
}

// The path must not be null, because the attribute readers dereference it without a test.
OVSL_Value *CreateNetworkPathScriptObject(OVSL_VM *vm, const std::shared_ptr<NetworkPath> &path)
{
   return s_pathClass.create(vm, path);
}
