// Cambium cnPilot access points: hardware from the system group, radios
// from the radio table with the SSID of each radio's WLAN, and stations.
#include "cambium.h"

#include <ndd-oid.h>
#include <ndd-snmp-walk.h>
#include <ndd-wireless.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>
#include <ovsrv-wireless.h>
#include <ovtext.h>
#include <ovversion.h>

#include <cstring>
#include <cwchar>
#include <iterator>

namespace
{
SNMP_ObjectId Object(std::vector<uint32_t> prefix, uint32_t index)
{
   prefix.push_back(index);
   return SNMP_ObjectId(prefix.data(), prefix.size());
}

RadioBand BandOf(const String &text)
{
   if (ov_wcsicmp(text.cstr(), L"2.4GHz") == 0)
      return RADIO_BAND_2_4_GHZ;
   if (ov_wcsicmp(text.cstr(), L"5GHz") == 0)
      return RADIO_BAND_5_GHZ;
   return RADIO_BAND_UNKNOWN;
}

uint32_t AddCnPilotRadio(SNMP_Transport *transport, const SNMP_Variable &row, StructArray<RadioInterfaceInfo> *radios)
{
   static const std::vector<uint32_t> radioEntry = {1, 3, 6, 1, 4, 1, 17713, 22, 1, 2, 1};
   const SNMP_ObjectId &name = row.getName();
   uint32_t r = name.value()[name.length() - 1];
   uint32_t wlan = row.getValueAsUInt();
   std::vector<uint32_t> wlanEntry = {1, 3, 6, 1, 4, 1, 17713, 22, 1, 4, 1, 2, wlan - 1};
   std::vector<uint32_t> channelColumn(radioEntry), powerColumn(radioEntry), bssidColumn(radioEntry), bandColumn(radioEntry);
   channelColumn.push_back(6);
   powerColumn.push_back(8);
   bssidColumn.push_back(2);
   bandColumn.push_back(3);
   uint32_t rc;
   auto answer = CambiumGet(transport,
                            {Object(channelColumn, r), Object(powerColumn, r), Object(bssidColumn, r), Object(bandColumn, r),
                             SNMP_ObjectId(wlanEntry.data(), wlanEntry.size())},
                            L"CambiumCnPilotDriver::getRadioInterfaces", &rc);
   if (answer == nullptr)
      return rc;
   RadioInterfaceInfo radio = {};
   radio.index = r;
   swprintf(radio.name, std::size(radio.name), L"radio%u", r);
   MacAddress bssid = MacAddress::parse(CambiumText(answer->getVariable(2), 64).cstr());
   if (bssid.length() >= sizeof(radio.bssid))
      memcpy(radio.bssid, bssid.value(), sizeof(radio.bssid));
   wcslcpy(radio.ssid, CambiumText(answer->getVariable(4), 33).cstr(), std::size(radio.ssid));
   radio.band = BandOf(CambiumText(answer->getVariable(3), 32));
   radio.channel = static_cast<uint16_t>(wcstoul(CambiumText(answer->getVariable(0), 32).cstr(), nullptr, 10));
   radio.frequency = WirelessChannelToFrequency(radio.band, radio.channel);
   radio.powerDBm = answer->getVariable(1)->getValueAsInt();
   radio.powerMW = PowerMilliwatts(radio.powerDBm);
   radios->add(radio);
   return SNMP_ERR_SUCCESS;
}

uint32_t AddCnPilotStation(SNMP_Transport *transport, const SNMP_Variable &row, ObjectArray<WirelessStationInfo> *stations)
{
   const SNMP_ObjectId &name = row.getName();
   if (name.length() < 12)
      return SNMP_ERR_SUCCESS;
   std::vector<uint32_t> address(name.value(), name.value() + name.length()), radio(address);
   address[11] = 3;
   radio[11] = 8;
   uint32_t rc;
   auto answer = CambiumGet(transport, {SNMP_ObjectId(address.data(), address.size()), SNMP_ObjectId(radio.data(), radio.size())},
                            L"CambiumCnPilotDriver::getWirelessStations", &rc);
   if (answer == nullptr)
      return rc;
   auto station = new WirelessStationInfo(); // all fields zero
   MacAddress mac = MacAddress::parse(CambiumText(&row, 64).cstr());
   if (mac.length() >= sizeof(station->macAddr))
      memcpy(station->macAddr, mac.value(), sizeof(station->macAddr));
   station->ipAddr = StationAddress(InetAddress::parse(CambiumText(answer->getVariable(0), 64).cstr()));
   station->rfIndex = static_cast<uint32_t>(answer->getVariable(1)->getValueAsInt());
   stations->add(station);
   return SNMP_ERR_SUCCESS;
}
} // namespace

const wchar_t *CambiumCnPilotDriver::getName() const
{
   return L"CAMBIUM-CNPILOT";
}

const wchar_t *CambiumCnPilotDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int CambiumCnPilotDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 17713, 22};
   return IsUnderPrefix(oid, prefix) ? 200 : 0;
}

bool CambiumCnPilotDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool CambiumCnPilotDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return false;
   auto answer = CambiumGet(transport,
                            {SNMP_ObjectId::parse(L".1.3.6.1.4.1.17713.22.1.1.1.8.0"), SNMP_ObjectId::parse(L".1.3.6.1.4.1.17713.22.1.1.1.4.0"),
                             SNMP_ObjectId::parse(L".1.3.6.1.4.1.17713.22.1.1.1.5.0")},
                            L"CambiumCnPilotDriver::getHardwareInformation");
   if (answer == nullptr)
      return false;
   wcslcpy(hwInfo->vendor, L"Cambium", std::size(hwInfo->vendor));
   answer->getVariable(0)->getValueAsString(hwInfo->productVersion, std::size(hwInfo->productVersion));
   answer->getVariable(1)->getValueAsString(hwInfo->serialNumber, std::size(hwInfo->serialNumber));
   answer->getVariable(2)->getValueAsString(hwInfo->productName, std::size(hwInfo->productName));
   return true;
}

bool CambiumCnPilotDriver::isWirelessAccessPoint(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return true;
}

StructArray<RadioInterfaceInfo> *CambiumCnPilotDriver::getRadioInterfaces(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto radios = new StructArray<RadioInterfaceInfo>(0, 8);
   return ListUnlessFailed(radios, SnmpWalk(transport, {1, 3, 6, 1, 4, 1, 17713, 22, 1, 2, 1, 4},
                [transport, radios](SNMP_Variable *v) { return AddCnPilotRadio(transport, *v, radios); }));
}

ObjectArray<WirelessStationInfo> *CambiumCnPilotDriver::getWirelessStations(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto stations = new ObjectArray<WirelessStationInfo>(0, 16, Ownership::True);
   return ListUnlessFailed(stations, SnmpWalk(transport, {1, 3, 6, 1, 4, 1, 17713, 22, 1, 3, 1, 2},
                [transport, stations](SNMP_Variable *v) { return AddCnPilotStation(transport, *v, stations); }));
}
