// The Symbol wireless switch driver: the switch's cluster role, its
// adopted access points with their radios, those not yet adopted, the
// state of one access point and the stations.
//
// Thread-safety: the object holds nothing; any number of pollers call it.
#pragma once

#include <ovsrvndd.h>

#define DEBUG_TAG_SYMBOL L"ndd.symbol"

class SymbolDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   // 0 standalone, 1 or 2 the cluster role; -1 when not known.
   int getClusterMode(DeviceContext *context, NObject *node, DriverData *driverData) override;
   bool isWirelessController(DeviceContext *context, NObject *node, DriverData *driverData) override;
   ObjectArray<AccessPointInfo> *getAccessPoints(DeviceContext *context, NObject *node, DriverData *driverData) override;
   AccessPointState getAccessPointState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t apIndex,
                                        const MacAddress &macAddr, const InetAddress &ipAddr,
                                        const StructArray<RadioInterfaceInfo> &radios) override;
   ObjectArray<WirelessStationInfo> *getWirelessStations(DeviceContext *context, NObject *node, DriverData *driverData) override;
};

// The model an access point's model code names.
const wchar_t *SymbolModelName(int32_t code);
