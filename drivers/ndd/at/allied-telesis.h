// The Allied Telesis switch driver: the GS950 family learned at analysis,
// ports placed from the vendor's port table (or, on a GS950, where a
// connector is present), and VLANs from the standard tables or else the
// vendor's, whose member ports come as port list texts.
//
// Thread-safety: the object holds nothing, so any number of poller threads
// call it at once.
#pragma once

#include <ovsrvndd.h>

#define DEBUG_TAG_AT L"ndd.at"

class VlanInfo;

class AlliedTelesisDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   void analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   VlanList *getVlans(DeviceContext *context, NObject *node, DriverData *driverData) override;
};

// Adds the ports of a list such as "1-4,7,9..10" to the VLAN, on module 1.
void AddPortListToVlan(const wchar_t *list, VlanInfo *vlan);
