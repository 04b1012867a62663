// The Westerstrand network clock driver: hardware identity from either of
// two pairs of vendor objects, and the clock's geographic location.
//
// Thread-safety: the object holds nothing, so any number of poller threads
// call it at once.
#pragma once

#include <ovsrvndd.h>

#define DEBUG_TAG_WESTERSTRAND L"ndd.westerstrand"

class WesterstrandDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   GeoLocation getGeoLocation(DeviceContext *context, NObject *node, DriverData *driverData) override;
};
