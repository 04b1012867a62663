// The MDS Orbit driver: hardware identity, the GPS position, and the radios
// and stations of the device's two kinds of radio module (the licensed
// narrowband module and the 2.4 GHz one).
//
// Thread-safety: the object holds nothing; any number of pollers call it.
#pragma once

#include <ovsrvndd.h>

#define DEBUG_TAG_MDS L"ndd.mds"

class MdsOrbitDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   GeoLocation getGeoLocation(DeviceContext *context, NObject *node, DriverData *driverData) override;
   bool isWirelessAccessPoint(DeviceContext *context, NObject *node, DriverData *driverData) override;
   StructArray<RadioInterfaceInfo> *getRadioInterfaces(DeviceContext *context, NObject *node, DriverData *driverData) override;
   ObjectArray<WirelessStationInfo> *getWirelessStations(DeviceContext *context, NObject *node, DriverData *driverData) override;
};
