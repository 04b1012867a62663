// The D-Link switch driver: ports placed by unit and port from their
// descriptions (or in units of 48), speeds from ifHighSpeed on devices that
// report it in bit/s, and VLANs from the standard tables or else the
// vendor's private ones.
//
// Thread-safety: the object holds nothing, so any number of poller threads
// call it at once.
#pragma once

#include <ovsrvndd.h>

#define DEBUG_TAG_DLINK L"ndd.dlink"

class DLinkDriver : public NetworkDeviceDriver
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

// For log lines: the node's name, or "" without one.
const wchar_t *NodeName(const NObject *node);
uint32_t NodeId(const NObject *node);
