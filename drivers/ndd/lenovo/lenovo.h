// The Lenovo driver classes: rack switches, whose Ethernet ports are
// numbered in order, and Flex chassis switches, numbered per module by
// ifIndex range.
//
// Thread-safety: the objects hold nothing, so any number of poller threads
// call them at once.
#pragma once

#include <ovsrvndd.h>

#define DEBUG_TAG_LENOVO_FLEX L"ndd.lenovo.flex"

class LenovoRackDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
};

class LenovoFlexDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   int getModulesOrientation(DeviceContext *context, NObject *node, DriverData *driverData) override;
   void getModuleLayout(DeviceContext *context, NObject *node, DriverData *driverData, int module, NDD_MODULE_LAYOUT *layout) override;
};
