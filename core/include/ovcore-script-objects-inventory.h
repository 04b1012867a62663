// The script classes of the records a node hands to scripts: "HardwareComponent",
// "SoftwarePackage", "WirelessStation", "OSPFArea" and "OSPFNeighbor". Each
// script object owns its own copy of one record, taken when the node hands
// it out, and frees it with itself; every attribute is read-only.
//
// Thread-safety: one class instance shared by every VM; a script object
// belongs to the VM (and thread) running it.
#pragma once

class HardwareComponent;
class OVSL_Value;
class OVSL_VM;
class SoftwarePackage;
struct OSPFArea;
struct OSPFNeighbor;
struct WirelessStationInfo;

// New object values owned by the VM, each on a copy of the record.
OVSL_Value *CreateHardwareComponentScriptObject(OVSL_VM *vm, const HardwareComponent &component);
OVSL_Value *CreateSoftwarePackageScriptObject(OVSL_VM *vm, const SoftwarePackage &package);
OVSL_Value *CreateWirelessStationScriptObject(OVSL_VM *vm, const WirelessStationInfo &station);
OVSL_Value *CreateOSPFAreaScriptObject(OVSL_VM *vm, const OSPFArea &area);
OVSL_Value *CreateOSPFNeighborScriptObject(OVSL_VM *vm, const OSPFNeighbor &neighbor);
