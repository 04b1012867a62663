// The driver classes of the Ubiquiti library: airMAX radios (hardware from
// the IEEE 802.11 MIB, radios, stations) and EdgeSwitch switches (hardware,
// ports placed by their unit/port names).
//
// Thread-safety: the objects hold nothing; any number of pollers call them.
#pragma once

#include <ovsrvndd.h>

#define DEBUG_TAG_UBNT L"ndd.ubnt"

class UbiquitiAirMaxDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   bool isWirelessAccessPoint(DeviceContext *context, NObject *node, DriverData *driverData) override;
   StructArray<RadioInterfaceInfo> *getRadioInterfaces(DeviceContext *context, NObject *node, DriverData *driverData) override;
   ObjectArray<WirelessStationInfo> *getWirelessStations(DeviceContext *context, NObject *node, DriverData *driverData) override;
};

class UbiquitiEdgeSwitchDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
};
