// The Edgecore enterprise switch driver: devices confirmed by their own
// product table, hardware identity from the objects of the product number
// kept in driver data, and ports placed by their descriptions.
//
// Thread-safety: the object holds nothing, so any number of poller threads
// call it at once; each node's product number sits in its driver data.
#pragma once

#include <ovsrvndd.h>

#define DEBUG_TAG_EDGECORE L"ndd.edgecore"

// The product number: element 9, counted from 0, of the node's object id.
class ESWDriverData : public DriverData
{
 public:
   const uint32_t productId;

   explicit ESWDriverData(uint32_t productId) : productId(productId) {}
};

class EdgecoreEnterpriseSwitchDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   void analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
};
