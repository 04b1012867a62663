// Radios and stations of both MDS Orbit module kinds. Narrowband module
// rows whose role is 1 and 2.4 GHz module rows whose role is 2 or 3 are
// radios; station rows are indexed by the radio and the station's MAC
// address, one byte per element.
#include "mds.h"

#include <ndd-snmp-get.h>
#include <ndd-snmp-walk.h>
#include <ndd-wireless.h>
#include <ovlog.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>
#include <ovsrv-wireless.h>

#include <cstring>
#include <cwchar>
#include <iterator>

namespace
{
const std::vector<uint32_t> NARROWBAND_ROLE = {1, 3, 6, 1, 4, 1, 4130, 10, 2, 5, 1, 2, 1, 1, 3};
const std::vector<uint32_t> WIFI_ROLE = {1, 3, 6, 1, 4, 1, 4130, 10, 2, 2, 1, 2, 1, 1, 2};
const std::vector<uint32_t> NARROWBAND_STATIONS = {1, 3, 6, 1, 4, 1, 4130, 10, 2, 5, 1, 2, 2, 1, 6};
const std::vector<uint32_t> WIFI_STATIONS = {1, 3, 6, 1, 4, 1, 4130, 10, 2, 2, 1, 2, 3, 1, 2};
const size_t STATION_COLUMN = 14; // 0-based

SNMP_ObjectId Indexed(std::vector<uint32_t> prefix, uint32_t index)
{
   prefix.push_back(index);
   return SNMP_ObjectId(prefix.data(), prefix.size());
}

SNMP_ObjectId IfName(uint32_t index)
{
   return Indexed({1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 1}, index);
}

void LogRadio(const RadioInterfaceInfo &radio)
{
   ovlog_debug_tag(DEBUG_TAG_MDS, 6, L"LnRadio: index=%u name=%ls bssid=%ls", radio.index, radio.name,
                   MacAddress(radio.bssid, 6).toString().cstr());
}

uint32_t AddNarrowbandRadio(SNMP_Transport *transport, const SNMP_Variable &row, StructArray<RadioInterfaceInfo> *radios)
{
   if (row.getValueAsInt() != 1)
      return SNMP_ERR_SUCCESS;
   const SNMP_ObjectId &name = row.getName();
   uint32_t index = name.value()[name.length() - 1];
   auto answer = SnmpGetAll(transport, {IfName(index), Indexed({1, 3, 6, 1, 2, 1, 2, 2, 1, 6}, index),
                                        Indexed({1, 3, 6, 1, 4, 1, 4130, 10, 2, 5, 1, 2, 1, 1, 25}, index)});
   if (answer == nullptr)
      return SNMP_ERR_SUCCESS;
   RadioInterfaceInfo radio = {};
   radio.index = radio.ifIndex = index;
   answer->getVariable(0)->getValueAsString(radio.name, std::size(radio.name));
   answer->getVariable(1)->getRawValue(radio.bssid, sizeof(radio.bssid));
   wchar_t frequency[64];
   answer->getVariable(2)->getValueAsString(frequency, std::size(frequency));
   radio.frequency = static_cast<uint16_t>(static_cast<int32_t>(wcstod(frequency, nullptr)));
   radio.band = WirelessFrequencyToBand(radio.frequency);
   radio.channel = WirelessFrequencyToChannel(radio.frequency);
   LogRadio(radio);
   radios->add(radio);
   return SNMP_ERR_SUCCESS;
}

uint32_t AddWifiRadio(SNMP_Transport *transport, const SNMP_Variable &row, StructArray<RadioInterfaceInfo> *radios)
{
   int32_t role = row.getValueAsInt();
   if (role != 2 && role != 3)
      return SNMP_ERR_SUCCESS;
   const SNMP_ObjectId &name = row.getName();
   uint32_t index = name.value()[name.length() - 1];
   std::vector<SNMP_ObjectId> objects = {IfName(index)};
   for (uint32_t column : {6, 5, 4, 3}) // column 5 is asked for and not used
      objects.push_back(Indexed({1, 3, 6, 1, 4, 1, 4130, 10, 2, 2, 1, 2, 1, 1, column}, index));
   auto answer = SnmpGetAll(transport, objects);
   if (answer == nullptr)
      return SNMP_ERR_SUCCESS;
   RadioInterfaceInfo radio = {};
   radio.index = radio.ifIndex = index;
   answer->getVariable(0)->getValueAsString(radio.name, std::size(radio.name));
   answer->getVariable(1)->getRawValue(radio.bssid, sizeof(radio.bssid));
   radio.band = RADIO_BAND_2_4_GHZ;
   radio.channel = static_cast<uint16_t>(answer->getVariable(3)->getValueAsUInt());
   radio.frequency = WirelessChannelToFrequency(radio.band, radio.channel);
   radio.powerDBm = answer->getVariable(4)->getValueAsInt();
   radio.powerMW = PowerMilliwatts(radio.powerDBm);
   LogRadio(radio);
   radios->add(radio);
   return SNMP_ERR_SUCCESS;
}

WirelessStationInfo *NewStation(const SNMP_Variable &row)
{
   const SNMP_ObjectId &name = row.getName();
   auto station = new WirelessStationInfo(); // all fields zero
   station->rfIndex = (name.length() >= 16) ? name.value()[15] : 0;
   station->rssi = row.getValueAsInt();
   return station;
}

uint32_t AddNarrowbandStation(SNMP_Transport *transport, const SNMP_Variable &row, ObjectArray<WirelessStationInfo> *stations)
{
   const SNMP_ObjectId &name = row.getName();
   if (name.length() <= STATION_COLUMN)
      return SNMP_ERR_SUCCESS;
   std::vector<uint32_t> address(name.value(), name.value() + name.length());
   address[STATION_COLUMN] = 2;
   auto answer = SnmpGetAnswer(transport, {SNMP_ObjectId(address.data(), address.size())});
   if (answer == nullptr)
      return SNMP_ERR_SUCCESS;
   WirelessStationInfo *station = NewStation(row);
   for (size_t i = 0; i < 6; i++)
      station->macAddr[i] = (name.length() > 16 + i) ? static_cast<uint8_t>(name.value()[16 + i]) : 0;
   const SNMP_Variable *v = answer->getVariable(0);
   uint8_t bytes[4];
   if (v != nullptr && !v->isException() && v->getRawValue(bytes, sizeof(bytes)) == sizeof(bytes))
      station->ipAddr = InetAddress((static_cast<uint32_t>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3], 32);
   stations->add(station);
   return SNMP_ERR_SUCCESS;
}

uint32_t AddWifiStation(const SNMP_Variable &row, ObjectArray<WirelessStationInfo> *stations)
{
   const SNMP_ObjectId &name = row.getName();
   WirelessStationInfo *station = NewStation(row);
   size_t length = name.length();
   for (size_t i = 0; i < 6; i++)
   {
      size_t back = 6 - i;
      station->macAddr[i] = (length >= back) ? static_cast<uint8_t>(name.value()[length - back]) : 0;
   }
   stations->add(station);
   return SNMP_ERR_SUCCESS;
}
} // namespace

StructArray<RadioInterfaceInfo> *MdsOrbitDriver::getRadioInterfaces(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto radios = new StructArray<RadioInterfaceInfo>(0, 4);
   uint32_t rc =
       SnmpWalk(transport, NARROWBAND_ROLE, [transport, radios](SNMP_Variable *v) { return AddNarrowbandRadio(transport, *v, radios); });
   if (rc == SNMP_ERR_SUCCESS)
      rc = SnmpWalk(transport, WIFI_ROLE, [transport, radios](SNMP_Variable *v) { return AddWifiRadio(transport, *v, radios); });
   return ListUnlessFailed(radios, rc);
}

ObjectArray<WirelessStationInfo> *MdsOrbitDriver::getWirelessStations(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto stations = new ObjectArray<WirelessStationInfo>(0, 16, Ownership::True);
   uint32_t rc = SnmpWalk(transport, NARROWBAND_STATIONS,
                          [transport, stations](SNMP_Variable *v) { return AddNarrowbandStation(transport, *v, stations); });
   if (rc == SNMP_ERR_SUCCESS)
      rc = SnmpWalk(transport, WIFI_STATIONS, [stations](SNMP_Variable *v) { return AddWifiStation(*v, stations); });
   return ListUnlessFailed(stations, rc);
}
