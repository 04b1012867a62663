// The EtherWAN switch driver: hardware identity from the vendor scalars,
// ports placed by the vendor's port table, and VLANs from the vendor's VLAN
// table with tagged and untagged port bitmaps.
//
// Thread-safety: the object holds nothing, so any number of poller threads
// call it at once.
#pragma once

#include <ovsrvndd.h>

#define DEBUG_TAG_ETHERWAN L"ndd.etherwan"

class EtherWanDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   VlanList *getVlans(DeviceContext *context, NObject *node, DriverData *driverData) override;
};
