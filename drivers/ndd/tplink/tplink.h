// The TP-Link switch driver: hardware identity from the vendor scalars,
// ports placed by their "gigabitEthernet 1/0/5" names, and VLANs only from
// the vendor's tables, whose member ports come as port list texts.
//
// Thread-safety: the object holds nothing, so any number of poller threads
// call it at once.
#pragma once

#include <ovsrvndd.h>

#define DEBUG_TAG_TPLINK L"ndd.tplink"

class TPLinkDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   bool isValidLldpRemLocalPortNum(const NObject *node, DriverData *driverData) override;
   VlanList *getVlans(DeviceContext *context, NObject *node, DriverData *driverData) override;
};

// Adds the ports of one row's list ("1/0/3-6,1/0/12") to the VLAN of that
// id, by ifIndex; ports of a VLAN not in the list are dropped.
void AddVlanPortList(VlanList *vlans, int vlanId, const wchar_t *list);
