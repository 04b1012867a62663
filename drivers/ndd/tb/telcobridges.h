// The TelcoBridges gateway driver: these gateways index ifTable by two
// numbers and answer it poorly, so the driver builds the interface list
// itself, row by row, with the addresses from ipAddrTable.
//
// Thread-safety: the object holds nothing, so any number of poller threads
// call it at once.
#pragma once

#include <ovsrvndd.h>

#define DEBUG_TAG_TB L"ndd.tb"

class TelcoBridgesDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
};
