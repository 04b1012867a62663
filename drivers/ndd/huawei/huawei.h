// The driver classes of the Huawei library: VRP switches (ports numbered in
// ifTable order, 802.1x and STP from the vendor tables, the VRP console) and
// OptiX transport equipment, whose interfaces, their states and the ARP
// cache come only from the vendor's own tables.
//
// Thread-safety: the objects hold nothing, so any number of poller threads
// call them at once.
#pragma once

#include <ovsrvndd.h>

#define DEBUG_TAG_HUAWEI L"ndd.huawei"
#define DEBUG_TAG_OPTIX  L"ndd.huawei.optix"

class HuaweiSWDriver : public NetworkDeviceDriver, public StateObjectLister
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   bool is8021xSupported(DeviceContext *context, NObject *node, DriverData *driverData) override;
   void get8021xPortState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t port, int32_t *paeState,
                          int32_t *backendState) override;
   void list8021xPortStateObjects(NObject *node, DriverData *driverData, uint32_t port, std::vector<SNMP_ObjectId> *objects) override;
   MacAddress getStpBridgeId(DeviceContext *context, NObject *node, DriverData *driverData) override;
   void getSSHDriverHints(SSHDriverHints *hints) const override;
};

class OptixDriver : public NetworkDeviceDriver, public StateObjectLister
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   void getInterfaceState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t ifIndex, const wchar_t *ifName,
                          uint32_t ifType, int ifTableSuffixLength, const uint32_t *ifTableSuffix, InterfaceAdminState *adminState,
                          InterfaceOperState *operState, uint64_t *speed) override;
   void listInterfaceStateObjects(NObject *node, DriverData *driverData, uint32_t ifIndex, int ifTableSuffixLength,
                                  const uint32_t *ifTableSuffix, uint64_t lastSpeed, std::vector<SNMP_ObjectId> *objects) override;
   std::shared_ptr<ArpCache> getArpCache(DeviceContext *context, DriverData *driverData) override;
};
