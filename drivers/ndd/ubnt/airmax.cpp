// Ubiquiti airMAX radios: the support probe, hardware from the IEEE 802.11
// MIB of the wireless interface (ifIndex 5), radios from the radio table
// and stations from the station table, indexed by radio and MAC address.
#include "ubnt.h"

#include <ndd-oid.h>
#include <ndd-snmp-get.h>
#include <ndd-snmp-walk.h>
#include <ndd-wireless.h>
#include <ovlog.h>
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
const uint32_t UBNT_WALK_FAILED = 9; // ends the station walk as failed

SNMP_ObjectId Indexed(std::vector<uint32_t> prefix, uint32_t index)
{
   prefix.push_back(index);
   return SNMP_ObjectId(prefix.data(), prefix.size());
}

bool HasText(SNMP_Transport *transport, const wchar_t *oid)
{
   wchar_t text[256] = {};
   return SnmpGetEx(transport, oid, nullptr, 0, text, sizeof(text), SG_STRING_RESULT) == SNMP_ERR_SUCCESS && text[0] != 0;
}

uint32_t AddRadio(SNMP_Transport *transport, const SNMP_Variable &row, StructArray<RadioInterfaceInfo> *radios)
{
   const SNMP_ObjectId &name = row.getName();
   RadioInterfaceInfo radio = {};
   radio.index = name.value()[name.length() - 1];
   radio.ifIndex = row.getValueAsUInt();
   auto answer = SnmpGetAll(transport, {Indexed({1, 3, 6, 1, 2, 1, 2, 2, 1, 2}, radio.ifIndex), Indexed({1, 3, 6, 1, 2, 1, 2, 2, 1, 6}, radio.ifIndex),
                                        Indexed({1, 2, 840, 10036, 1, 1, 1, 9}, radio.ifIndex),
                                        Indexed({1, 3, 6, 1, 4, 1, 41112, 1, 4, 1, 1, 4}, radio.index),
                                        Indexed({1, 3, 6, 1, 4, 1, 41112, 1, 4, 1, 1, 6}, radio.index)});
   if (answer != nullptr)
   {
      const SNMP_Variable *descr = answer->getVariable(0);
      if (descr->getType() == ASN_OCTET_STRING)
         descr->getValueAsString(radio.name, std::size(radio.name));
      const SNMP_Variable *mac = answer->getVariable(1);
      if (mac->getType() == ASN_OCTET_STRING && mac->getValueLength() >= sizeof(radio.bssid))
         mac->getRawValue(radio.bssid, sizeof(radio.bssid));
      answer->getVariable(2)->getValueAsString(radio.ssid, std::size(radio.ssid));
      radio.frequency = static_cast<uint16_t>(answer->getVariable(3)->getValueAsUInt());
      radio.channel = WirelessFrequencyToChannel(radio.frequency);
      radio.band = WirelessFrequencyToBand(radio.frequency);
      radio.powerDBm = answer->getVariable(4)->getValueAsInt();
      radio.powerMW = PowerMilliwatts(radio.powerDBm);
   }
   ovlog_debug_tag(DEBUG_TAG_UBNT, 7,
                   L"[SNMP] radioIndex=%u ifIndex=%u name=\"%ls\" SSID=\"%ls\" BSSID=%02X:%02X:%02X:%02X:%02X:%02X channel=%u freq=%u MHz "
                   L"power=%d dBm (%u mW) band=%d",
                   radio.index, radio.ifIndex, radio.name, radio.ssid, radio.bssid[0], radio.bssid[1], radio.bssid[2], radio.bssid[3],
                   radio.bssid[4], radio.bssid[5], radio.channel, radio.frequency, radio.powerDBm, radio.powerMW, radio.band);
   radios->add(radio);
   return SNMP_ERR_SUCCESS;
}

uint32_t AddStation(SNMP_Transport *transport, const SNMP_Variable &row, ObjectArray<WirelessStationInfo> *stations)
{
   const SNMP_ObjectId &name = row.getName();
   if (name.length() < 12)
      return SNMP_ERR_SUCCESS;
   std::vector<SNMP_ObjectId> columns;
   for (uint32_t column : {3, 11, 12, 10})
   {
      std::vector<uint32_t> oid(name.value(), name.value() + name.length());
      oid[11] = column;
      columns.emplace_back(oid.data(), oid.size());
   }
   auto answer = SnmpGetAnswer(transport, columns);
   if (answer == nullptr)
      return UBNT_WALK_FAILED;
   if (answer->getNumVariables() != columns.size())
   {
      ovlog_debug_tag(DEBUG_TAG_UBNT, 5,
                      L"[SNMP] Invalid response from Ubiquiti AirMax device - number of variables in request (%d) does not match number "
                      L"of variables in response (%d)",
                      static_cast<int>(columns.size()), static_cast<int>(answer->getNumVariables()));
      return UBNT_WALK_FAILED;
   }
   auto station = new WirelessStationInfo(); // all fields zero
   for (size_t i = 0; i < 6; i++)
      station->macAddr[i] = (name.length() > 13 + i) ? static_cast<uint8_t>(name.value()[13 + i]) : 0;
   station->rfIndex = (name.length() >= 7) ? name.value()[name.length() - 7] : 0;
   station->vlan = 1;
   station->rssi = answer->getVariable(0)->getValueAsInt();
   station->txRate = answer->getVariable(1)->getValueAsUInt();
   station->rxRate = answer->getVariable(2)->getValueAsUInt();
   wchar_t address[64] = {};
   answer->getVariable(3)->getValueAsIPAddr(address);
   station->ipAddr = InetAddress::parse(address);
   ovlog_debug_tag(DEBUG_TAG_UBNT, 7,
                   L"[SNMP] Station MAC=%02X:%02X:%02X:%02X:%02X:%02X SSID=\"%ls\" RSSI=%d dBm TX=%u RX=%u IP=%ls (rfIndex=%u)",
                   station->macAddr[0], station->macAddr[1], station->macAddr[2], station->macAddr[3], station->macAddr[4],
                   station->macAddr[5], station->ssid, station->rssi, station->txRate, station->rxRate, address, station->rfIndex);
   stations->add(station);
   return SNMP_ERR_SUCCESS;
}
} // namespace

const wchar_t *UbiquitiAirMaxDriver::getName() const
{
   return L"UBNT-AIRMAX";
}

const wchar_t *UbiquitiAirMaxDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int UbiquitiAirMaxDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t legacy[] = {1, 3, 6, 1, 4, 1, 10002, 1};
   static const uint32_t airMax[] = {1, 3, 6, 1, 4, 1, 41112, 1, 4};
   bool exactLegacy = oid.length() == std::size(legacy) && oid.compare(legacy, std::size(legacy)) == 0;
   return (exactLegacy || IsUnderPrefix(oid, airMax)) ? 254 : 0;
}

bool UbiquitiAirMaxDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   return transport != nullptr && (HasText(transport, L"1.3.6.1.4.1.41112.1.6.3.3.0") || HasText(transport, L"1.3.6.1.4.1.41112.1.1.1.3.1"));
}

bool UbiquitiAirMaxDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return false;
   auto answer = SnmpGetAll(transport, {SNMP_ObjectId::parse(L"1.2.840.10036.3.1.2.1.3.5"), SNMP_ObjectId::parse(L"1.2.840.10036.3.1.2.1.4.5"),
                                        SNMP_ObjectId::parse(L"1.2.840.10036.3.1.2.1.2.5"), SNMP_ObjectId::parse(L"1.2.840.10036.1.1.1.1.5")});
   if (answer == nullptr)
      return false;
   const SNMP_Variable *product = answer->getVariable(0);
   if (product->getType() == ASN_OCTET_STRING)
   {
      wchar_t text[513];
      product->getValueAsString(text, std::size(text));
      if (text[0] != 0)
      {
         wcslcpy(hwInfo->productCode, text, std::size(hwInfo->productCode));
         wcslcpy(hwInfo->productName, text, std::size(hwInfo->productName));
      }
   }
   answer->getVariable(1)->getValueAsString(hwInfo->productVersion, std::size(hwInfo->productVersion));
   answer->getVariable(2)->getValueAsString(hwInfo->vendor, std::size(hwInfo->vendor));
   if (hwInfo->vendor[0] == 0)
      wcslcpy(hwInfo->vendor, L"Ubiquiti, Inc.", std::size(hwInfo->vendor));
   const SNMP_Variable *mac = answer->getVariable(3);
   hwInfo->serialNumber[0] = 0;
   if (mac->getType() == ASN_OCTET_STRING && mac->getValueLength() >= 6)
      BinToStrExW(mac->getValue(), 6, hwInfo->serialNumber, 0);
   return true;
}

bool UbiquitiAirMaxDriver::isWirelessAccessPoint(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return true;
}

StructArray<RadioInterfaceInfo> *UbiquitiAirMaxDriver::getRadioInterfaces(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto radios = new StructArray<RadioInterfaceInfo>(0, 4);
   return ListUnlessFailed(radios, SnmpWalk(transport, {1, 3, 6, 1, 4, 1, 41112, 1, 4, 1, 1, 1},
                [transport, radios](SNMP_Variable *v) { return AddRadio(transport, *v, radios); }));
}

ObjectArray<WirelessStationInfo> *UbiquitiAirMaxDriver::getWirelessStations(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto stations = new ObjectArray<WirelessStationInfo>(0, 16, Ownership::True);
   return ListUnlessFailed(stations, SnmpWalk(transport, {1, 3, 6, 1, 4, 1, 41112, 1, 4, 7, 1, 1},
                [transport, stations](SNMP_Variable *v) { return AddStation(transport, *v, stations); }));
}
