// The SAF Integra-B microwave radio driver: hardware identity from the
// vendor objects, the version from the system description.
//
// Thread-safety: the object holds nothing, so any number of poller threads
// call it at once.
#pragma once

#include <ovsrvndd.h>

#define DEBUG_TAG_SAF L"ndd.saf"

class SafIntegraBDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
};
