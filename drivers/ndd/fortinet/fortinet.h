// The driver classes of the Fortinet library: FortiGate firewalls (hardware
// identity, virtual appliances told from physical ones, the real state of
// IPsec tunnel interfaces) and FortiSwitch switches (hardware identity,
// ports placed by name, forwarding and LLDP tables by ifIndex).
//
// Thread-safety: the objects hold nothing, so any number of poller threads
// call them at once.
#pragma once

#include <ovsrvndd.h>

#define DEBUG_TAG_FORTINET L"ndd.fortinet"

class FortiGateDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   bool getVirtualizationType(DeviceContext *context, NObject *node, DriverData *driverData, VirtualizationType *type) override;
   void getInterfaceState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t ifIndex, const wchar_t *ifName,
                          uint32_t ifType, int ifTableSuffixLength, const uint32_t *ifTableSuffix, InterfaceAdminState *adminState,
                          InterfaceOperState *operState, uint64_t *speed) override;
};

class FortiSwitchDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   bool isFdbUsingIfIndex(const NObject *node, DriverData *driverData) override;
   bool isLldpRemTableUsingIfIndex(const NObject *node, DriverData *driverData) override;
};

// Fortinet model names use "_" where the product name has "-".
void HyphenateModelName(wchar_t *name);

// For log lines: the node's name, or "" without one.
const wchar_t *NodeName(const NObject *node);
uint32_t NodeId(const NObject *node);
