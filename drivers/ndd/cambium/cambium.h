// The driver classes of the Cambium library: cnPilot access points and
// ePMP radios (hardware, location, corrected interface speeds and
// addresses, radios, stations).
//
// Thread-safety: the objects hold nothing; any number of pollers call them.
#pragma once

#include <ovsnmp-pdu.h>
#include <ovsrvndd.h>

#include <memory>
#include <vector>

#define DEBUG_TAG_CAMBIUM L"ndd.cambium"

class CambiumCnPilotDriver : public NetworkDeviceDriver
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

class CambiumEPMPDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override;
   const wchar_t *getVersion() const override;
   int isPotentialDevice(const SNMP_ObjectId &oid) override;
   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override;
   bool getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo) override;
   GeoLocation getGeoLocation(DeviceContext *context, NObject *node, DriverData *driverData) override;
   InterfaceList *getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable) override;
   bool isWirelessAccessPoint(DeviceContext *context, NObject *node, DriverData *driverData) override;
   StructArray<RadioInterfaceInfo> *getRadioInterfaces(DeviceContext *context, NObject *node, DriverData *driverData) override;
   ObjectArray<WirelessStationInfo> *getWirelessStations(DeviceContext *context, NObject *node, DriverData *driverData) override;
};

// The product name of an ePMP device type code; null when unknown.
const wchar_t *EpmpDeviceTypeName(int32_t code);

// One GET of the objects; null on a request error (its code in
// *requestResult, when given). An answer without one variable per object
// is logged as "Malformed device response in <where>" and also gives null,
// with *requestResult success.
std::unique_ptr<SNMP_PDU> CambiumGet(SNMP_Transport *transport, const std::vector<SNMP_ObjectId> &objects, const wchar_t *where,
                                     uint32_t *requestResult = nullptr);
// The variable's text, at most limit characters.
String CambiumText(const SNMP_Variable *v, size_t limit);
// An IPv4 address with mask length 32; any other address becomes 0.0.0.0.
InetAddress StationAddress(const InetAddress &address);
