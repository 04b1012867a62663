// The IgniteNet radio driver: interface states read one object at a time,
// since these radios answer ifAdminStatus with values outside the MIB.
//
// Thread-safety: the object holds nothing, so any number of poller threads
// call it at once.
#pragma once

#include <ovsrvndd.h>

class IgniteNetDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   void getInterfaceState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t ifIndex, const wchar_t *ifName,
                          uint32_t ifType, int ifTableSuffixLength, const uint32_t *ifTableSuffix, InterfaceAdminState *adminState,
                          InterfaceOperState *operState, uint64_t *speed) override;
};
