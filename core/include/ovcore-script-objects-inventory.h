// The script classes of the records a node hands to scripts: "HardwareComponent",
// "SoftwarePackage", "WirelessStation", "OSPFArea", "OSPFNeighbor",
// "NodeDependency", "VLAN", "NetworkPath" and its "NetworkPathElement" hops
// and "NetworkPathCheckResult". Each script object owns its own copy of one
// record, taken when the node hands it out, and frees it with itself
// ("NetworkPath" holds a shared reference instead of a copy, a hop its own
// reference to its node); every attribute is read-only. Objects a record
// leads to (a neighbour's node, a VLAN's member interfaces) are looked up
// when the script reads them and only when the script may read them.
//
// Thread-safety: one class instance shared by every VM; a script object
// belongs to the VM (and thread) running it.
#pragma once

#include <cstdint>
#include <memory>

class HardwareComponent;
class NetworkPath;
class OVSL_Value;
class OVSL_VM;
class SoftwarePackage;
class VlanInfo;
struct DependentNode;
struct NetworkPathCheckResult;
struct OSPFArea;
struct OSPFNeighbor;
struct WirelessStationInfo;

// New object values owned by the VM, each on a copy of the record.
OVSL_Value *CreateHardwareComponentScriptObject(OVSL_VM *vm, const HardwareComponent &component);
OVSL_Value *CreateSoftwarePackageScriptObject(OVSL_VM *vm, const SoftwarePackage &package);
OVSL_Value *CreateWirelessStationScriptObject(OVSL_VM *vm, const WirelessStationInfo &station);
OVSL_Value *CreateOSPFAreaScriptObject(OVSL_VM *vm, const OSPFArea &area);
OVSL_Value *CreateOSPFNeighborScriptObject(OVSL_VM *vm, const OSPFNeighbor &neighbor);
OVSL_Value *CreateNodeDependencyScriptObject(OVSL_VM *vm, const DependentNode &dependency);
OVSL_Value *CreateVlanScriptObject(OVSL_VM *vm, const VlanInfo &vlan, uint32_t nodeId);
OVSL_Value *CreatePathCheckResultScriptObject(OVSL_VM *vm, const NetworkPathCheckResult &result);
OVSL_Value *CreateNetworkPathScriptObject(OVSL_VM *vm, const std::shared_ptr<NetworkPath> &path);
