// The Eltex switch driver: hardware identity from the vendor objects, ports
// placed by name (single units and stacks), a two-row module layout, and
// the default VLAN added to the standard ones.
//
// Thread-safety: the object holds nothing, so any number of poller threads
// call it at once.
#pragma once

#include <ovsrvndd.h>

#define DEBUG_TAG_ELTEX L"ndd.eltex"

class EltexDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   int getModulesOrientation(DeviceContext *context, NObject *node, DriverData *driverData) override;
   void getModuleLayout(DeviceContext *context, NObject *node, DriverData *driverData, int module, NDD_MODULE_LAYOUT *layout) override;
   VlanList *getVlans(DeviceContext *context, NObject *node, DriverData *driverData) override;
};
