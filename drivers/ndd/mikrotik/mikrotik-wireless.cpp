// MikroTik wireless: radios from the SSID table (each with its interface's
// name and, when the device gives no BSSID, its physical address) and the
// registration table's stations.
#include "mikrotik.h"

#include <ndd-snmp-get.h>
#include <ndd-snmp-walk.h>
#include <ovlog.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>
#include <ovsrv-wireless.h>
#include <ovtext.h>

#include <cstring>
#include <iterator>

namespace
{
const std::vector<uint32_t> SSID_TABLE = {1, 3, 6, 1, 4, 1, 14988, 1, 1, 1, 3, 1, 4};
const std::vector<uint32_t> REGISTRATION_TABLE = {1, 3, 6, 1, 4, 1, 14988, 1, 1, 1, 2, 1, 3};

bool IsEmptyMac(const uint8_t *mac, size_t length)
{
   for (size_t i = 0; i < length; i++)
   {
      if (mac[i] != 0)
         return false;
   }
   return true;
}

uint32_t AddRadio(SNMP_Transport *transport, const SNMP_Variable &row, StructArray<RadioInterfaceInfo> *radios)
{
   const SNMP_ObjectId &name = row.getName();
   if (name.length() < 2)
      return SNMP_ERR_SUCCESS;
   uint32_t a = name.value()[name.length() - 1];
   std::vector<uint32_t> bssid(name.value(), name.value() + name.length()), frequency(bssid);
   bssid[bssid.size() - 2] = 5;
   frequency[frequency.size() - 2] = 7;
   uint32_t ifDescr[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 2, a};
   uint32_t ifPhysAddress[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 6, a};
   auto answer = SnmpGetAll(transport, {SNMP_ObjectId(bssid.data(), bssid.size()), SNMP_ObjectId(frequency.data(), frequency.size()),
                                        SNMP_ObjectId(ifDescr, std::size(ifDescr)), SNMP_ObjectId(ifPhysAddress, std::size(ifPhysAddress))});
   if (answer == nullptr)
      return SNMP_ERR_SUCCESS;
   RadioInterfaceInfo radio = {};
   uint8_t mac[6] = {};
   size_t length = answer->getVariable(0)->getRawValue(mac, sizeof(mac));
   if (length == 0 || IsEmptyMac(mac, sizeof(mac)))
      answer->getVariable(3)->getRawValue(mac, sizeof(mac));
   memcpy(radio.bssid, mac, sizeof(radio.bssid));
   radio.index = a;
   radio.ifIndex = a;
   answer->getVariable(2)->getValueAsString(radio.name, std::size(radio.name));
   row.getValueAsString(radio.ssid, std::size(radio.ssid));
   radio.frequency = static_cast<uint16_t>(answer->getVariable(1)->getValueAsUInt());
   radio.band = WirelessFrequencyToBand(radio.frequency);
   radio.channel = WirelessFrequencyToChannel(radio.frequency);
   ovlog_debug_tag(DEBUG_TAG_MIKROTIK, 6, L"Radio: index=%u name=%ls ssid=%ls bssid=%ls", radio.index, radio.name, radio.ssid,
                   MacAddress(radio.bssid, 6).toString().cstr());
   radios->add(radio);
   return SNMP_ERR_SUCCESS;
}

uint32_t AddStation(SNMP_Transport *transport, const SNMP_Variable &row, ObjectArray<WirelessStationInfo> *stations)
{
   const SNMP_ObjectId &name = row.getName();
   auto station = new WirelessStationInfo(); // all fields zero
   size_t length = name.length();
   station->rfIndex = (length > 0) ? name.value()[length - 1] : 0;
   station->vlan = 1;
   station->rssi = row.getValueAsInt();
   for (int i = 0; i < 6; i++)
   {
      size_t back = 7 - static_cast<size_t>(i); // the six elements before the last
      station->macAddr[i] = (length >= back) ? static_cast<uint8_t>(name.value()[length - back]) : 0;
   }
   std::vector<uint32_t> ssid(SSID_TABLE);
   ssid.push_back(station->rfIndex);
   if (SnmpGetEx(transport, nullptr, ssid.data(), ssid.size(), station->ssid, sizeof(station->ssid), SG_STRING_RESULT) != SNMP_ERR_SUCCESS)
      station->ssid[0] = 0;
   stations->add(station);
   return SNMP_ERR_SUCCESS;
}
} // namespace

bool MikrotikDriver::isWirelessAccessPoint(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return false;
   int rows = 0;
   SnmpWalk(transport, SSID_TABLE, [&rows](SNMP_Variable *) {
      rows++;
      return static_cast<uint32_t>(SNMP_ERR_SUCCESS);
   });
   return rows > 0;
}

StructArray<RadioInterfaceInfo> *MikrotikDriver::getRadioInterfaces(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto radios = new StructArray<RadioInterfaceInfo>(0, 4);
   return ListUnlessFailed(radios, SnmpWalk(transport, SSID_TABLE, [transport, radios](SNMP_Variable *v) { return AddRadio(transport, *v, radios); }));
}

ObjectArray<WirelessStationInfo> *MikrotikDriver::getWirelessStations(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto stations = new ObjectArray<WirelessStationInfo>(0, 16, Ownership::True);
   return ListUnlessFailed(stations, SnmpWalk(transport, REGISTRATION_TABLE,
                [transport, stations](SNMP_Variable *v) { return AddStation(transport, *v, stations); }));
}
