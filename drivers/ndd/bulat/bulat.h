// The Bulat switch driver: Ethernet ports numbered by ifIndex.
//
// Thread-safety: the objects hold nothing, so any number of poller threads
// call them at once.
#pragma once

#include <ovsrvndd.h>

class BulatDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
};
