// The Moxa EDR industrial router driver: hardware identity from the tables
// under the device's own object id, ports numbered by ifIndex with their
// addresses moved to the routed twin interface, LLDP port names "PORT<n>",
// and VLANs from the vendor's port bitmaps.
//
// Thread-safety: the object holds nothing, so any number of poller threads
// call it at once.
#pragma once

#include <ovsrvndd.h>

class MoxaEDRDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   bool lldpNameToInterfaceId(DeviceContext *context, NObject *node, DriverData *driverData, const wchar_t *lldpName,
                              InterfaceId *id) override;
   VlanList *getVlans(DeviceContext *context, NObject *node, DriverData *driverData) override;
};
