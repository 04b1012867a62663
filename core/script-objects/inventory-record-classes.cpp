// The script classes of a node's inventory records: hardware components, software packages,
// wireless stations, OSPF areas and neighbours, dependent nodes, VLANs, path check results and its tunnel.
#include "ovcore-comm-hardware.h"
#include "ovcore-config-tools-software-package.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-relations.h"
#include "ovcore-script-objects-inventory.h"
#include "record-class.h"

#include <ovsl-netclasses.h>
#include <ovsrv-agent-tunnel.h>
#include <ovsrv-vlan.h>
#include <ovsrv-wireless.h>
#include <ovtext.h>

#include <ctime>

namespace
{
OVSL_Value *Text(OVSL_VM *vm, const wchar_t *text)
{
   return vm->createValue((text != nullptr) ? text : L"");
}

const wchar_t *HardwareCategoryName(int32_t category)
{
   static const wchar_t *const names[] = {L"Other", L"Baseboard", L"Processor", L"Memory", L"Storage", L"Battery", L"NetworkAdapter"};
   return ((category >= 0) && (category <= 6)) ? names[category] : names[0];
}

using HW = HardwareComponent;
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
   wchar_t text[32] = L"";
   if (localtime_r(&date, &local) != nullptr)
      wcsftime(text, 32, L"%Y%m%d", &local);
   return vm->createValue(text);
}

using SP = SoftwarePackage;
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
   wchar_t text[6 * 3];
   return vm->createValue(BinToStrExW(address, 6, text, L':'));
}

using WS = WirelessStationInfo;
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

const OVSL_AttributeReader<OSPFNeighbor> s_neighborAttributes[] = {
    {"areaId", [](const OSPFNeighbor &n, OVSL_VM *vm) { return n.isVirtual ? Ipv4Text(vm, n.areaId) : vm->createValue(); }},
    {"ifIndex", [](const OSPFNeighbor &n, OVSL_VM *vm) { return vm->createValue(n.ifIndex); }},
    {"ipAddress", [](const OSPFNeighbor &n, OVSL_VM *vm) { return OVSL_InetAddressClass::createObject(vm, n.ipAddress); }},
    {"isVirtual", [](const OSPFNeighbor &n, OVSL_VM *vm) { return vm->createValue(n.isVirtual); }},
    {"nodeId", [](const OSPFNeighbor &n, OVSL_VM *vm) { return vm->createValue(n.nodeId); }},
    {"routerId", [](const OSPFNeighbor &n, OVSL_VM *vm) { return Ipv4Text(vm, n.routerId); }},
    {"state", [](const OSPFNeighbor &n, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(n.state)); }},
};

OVSL_RecordClass s_hardwareComponentClass(L"HardwareComponent", s_hardwareAttributes);
OVSL_RecordClass s_softwarePackageClass(L"SoftwarePackage", s_packageAttributes);
OVSL_RecordClass s_wirelessStationClass(L"WirelessStation", s_stationAttributes);
OVSL_RecordClass s_ospfAreaClass(L"OSPFArea", s_areaAttributes);
OVSL_RecordClass s_ospfNeighborClass(L"OSPFNeighbor", s_neighborAttributes);

// The VLAN record holds port lists a script never sees, so only what it reads is copied.
struct NodeVlan
{
   int32_t vlanId;
   String name;
   uint32_t nodeId;
};

using TunnelRef = std::shared_ptr<AgentTunnel>;

const OVSL_AttributeReader<DependentNode> s_dependencyAttributes[] = {
    {"id", [](const DependentNode &d, OVSL_VM *vm) { return vm->createValue(d.nodeId); }},
    {"isAgentProxy", [](const DependentNode &d, OVSL_VM *vm) { return vm->createValue((d.dependencyType & 0x01) != 0); }},
    {"isDataCollectionSource", [](const DependentNode &d, OVSL_VM *vm) { return vm->createValue((d.dependencyType & 0x08) != 0); }},
};

const OVSL_AttributeReader<NodeVlan> s_vlanAttributes[] = {
    {"id", [](const NodeVlan &v, OVSL_VM *vm) { return vm->createValue(v.vlanId); }},
    {"name", [](const NodeVlan &v, OVSL_VM *vm) { return vm->createValue(v.name.cstr()); }},
    {"nodeId", [](const NodeVlan &v, OVSL_VM *vm) { return vm->createValue(v.nodeId); }},
};

const OVSL_AttributeReader<NetworkPathCheckResult> s_pathCheckAttributes[] = {
    {"reason", [](const NetworkPathCheckResult &r, OVSL_VM *vm) { return vm->createValue(r.reason); }},
    {"rootCauseFound", [](const NetworkPathCheckResult &r, OVSL_VM *vm) { return vm->createValue(r.rootCauseFound); }},
    {"rootCauseInterfaceId", [](const NetworkPathCheckResult &r, OVSL_VM *vm) { return vm->createValue(r.rootCauseInterfaceId); }},
    {"rootCauseNodeId", [](const NetworkPathCheckResult &r, OVSL_VM *vm) { return vm->createValue(r.rootCauseNodeId); }},
};

const OVSL_AttributeReader<TunnelRef> s_tunnelAttributes[] = {
    {"hostname", [](const TunnelRef &t, OVSL_VM *vm) { return vm->createValue(t->getHostname()); }},
    {"id", [](const TunnelRef &t, OVSL_VM *vm) { return vm->createValue(t->getId()); }},
    {"isBound", [](const TunnelRef &t, OVSL_VM *vm) { return vm->createValue(t->isBound()); }},
    {"systemName", [](const TunnelRef &t, OVSL_VM *vm) { return vm->createValue(t->getSystemName()); }},
};

OVSL_RecordClass s_dependencyClass(L"NodeDependency", s_dependencyAttributes);
OVSL_RecordClass s_vlanClass(L"VLAN", s_vlanAttributes);
OVSL_RecordClass s_pathCheckClass(L"NetworkPathCheckResult", s_pathCheckAttributes);
OVSL_RecordClass s_tunnelClass(L"Tunnel", s_tunnelAttributes);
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
   return s_vlanClass.create(vm, NodeVlan{vlan.getVlanId(), String(vlan.getName()), nodeId});
}

OVSL_Value *CreatePathCheckResultScriptObject(OVSL_VM *vm, const NetworkPathCheckResult &result)
{
   return s_pathCheckClass.create(vm, result);
}

OVSL_Value *CreateTunnelScriptObject(OVSL_VM *vm, const std::shared_ptr<AgentTunnel> &tunnel)
{
   return s_tunnelClass.create(vm, tunnel);
}
