// The access points of an Aruba mobility controller with their radios
// (one copy per service set, "radio<d>.<k>"), their state, and the
// associated wireless stations, whose access point the server finds by
// BSSID. A failing read inside a row skips only that access point, radio
// or station.
#include "hpe.h"

#include <ndd-snmp-get.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>
#include <ovsrv-wireless.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
const wchar_t VENDOR[] = L"HPE Aruba Networking";

SNMP_ObjectId WithElement(const SNMP_ObjectId &oid, size_t index, uint32_t value)
{
   SNMP_ObjectId copy(oid);
   copy.changeElement(index, value);
   return copy;
}

String Text(const SNMP_Variable *v, size_t limit)
{
   std::vector<wchar_t> buffer(limit + 1);
   v->getValueAsString(buffer.data(), buffer.size());
   return String(buffer.data());
}

// The six MAC address elements from the given position on.
std::vector<uint32_t> MacElements(const SNMP_ObjectId &oid, size_t first)
{
   std::vector<uint32_t> elements;
   for (size_t i = first; i < first + 6; i++)
      elements.push_back(std::min<uint32_t>(oid.getElement(i), 255));
   return elements;
}

SNMP_ObjectId RadioObject(uint32_t table, uint32_t column, const std::vector<uint32_t> &mac, uint32_t radio)
{
   SNMP_ObjectId oid{1, 3, 6, 1, 4, 1, 14823, 2, 2, 1, 5, 2, 1, table, 1, column};
   oid.extend(mac.data(), mac.size());
   oid.extend(radio);
   return oid;
}

void AddRadio(SNMP_Transport *transport, AccessPointInfo *ap, const std::vector<uint32_t> &mac, uint32_t d)
{
   auto answer = SnmpGetAll(transport, {RadioObject(5, 3, mac, d), RadioObject(5, 17, mac, d), RadioObject(5, 2, mac, d)});
   if (answer == nullptr)
      return;
   RadioInterfaceInfo radio = {};
   radio.index = d;
   swprintf(radio.name, std::size(radio.name), L"radio%u", d);
   radio.channel = static_cast<uint16_t>(answer->getVariable(0)->getValueAsUInt());
   double power = answer->getVariable(1)->getValueAsInt() / 10.0;
   radio.powerDBm = static_cast<int32_t>(power);
   radio.powerMW = (power > 0) ? static_cast<int32_t>(pow(10.0, power / 10.0)) : 0;
   radio.band = ArubaRadioBand(answer->getVariable(2)->getValueAsInt(), radio.channel);
   radio.frequency = WirelessChannelToFrequency(radio.band, radio.channel);

   int serviceSets = 0;
   SNMP_ObjectId root = RadioObject(7, 2, mac, d);
   SnmpWalk(transport, root.value(), root.length(),
            [ap, &radio, d, &serviceSets](SNMP_Variable *v)
            {
               RadioInterfaceInfo copy = radio;
               for (int i = 0; i < 6; i++)
                  copy.bssid[i] = static_cast<uint8_t>(v->getName().getElement(23 + i) % 256);
               v->getValueAsString(copy.ssid, std::size(copy.ssid));
               swprintf(copy.name, std::size(copy.name), L"radio%u.%d", d, ++serviceSets);
               ap->radioInterfaces.add(copy);
               return SNMP_ERR_SUCCESS;
            });
   if (serviceSets == 0)
      ap->radioInterfaces.add(radio);
}

uint32_t AddAccessPoint(SNMP_Transport *transport, const SNMP_Variable &row, ObjectArray<AccessPointInfo> *aps)
{
   const SNMP_ObjectId &name = row.getName();
   auto answer =
       SnmpGetAll(transport, {WithElement(name, 15, 2), WithElement(name, 15, 13), WithElement(name, 15, 6), WithElement(name, 15, 19),
                              WithElement(name, 15, 9), WithElement(name, 15, 33), WithElement(name, 15, 34)});
   if (answer == nullptr)
      return SNMP_ERR_SUCCESS;
   std::vector<uint32_t> mac = MacElements(name, 16);
   uint8_t macBytes[6];
   for (int i = 0; i < 6; i++)
      macBytes[i] = static_cast<uint8_t>(mac[i]);
   InetAddress address = InetAddress::parse(Text(answer->getVariable(0), 32).cstr());
   AccessPointState state = (answer->getVariable(3)->getValueAsInt() == 1) ? AP_UP : AP_DOWN;
   auto ap = new AccessPointInfo(0, MacAddress(macBytes, 6), address, state, Text(&row, 64).cstr(), VENDOR,
                                 Text(answer->getVariable(1), 64).cstr(), Text(answer->getVariable(2), 64).cstr());
   aps->add(ap);
   int radios = answer->getVariable(4)->getValueAsInt();
   for (int d = 1; d <= radios; d++)
      AddRadio(transport, ap, mac, static_cast<uint32_t>(d));
   return SNMP_ERR_SUCCESS;
}

// Row index: the station's MAC address (elements 15 to 20) and IPv4 address (21 to 24).
uint32_t AddStation(SNMP_Transport *transport, const SNMP_Variable &row, ObjectArray<WirelessStationInfo> *stations)
{
   if (row.getValueAsInt() == 5)
      return SNMP_ERR_SUCCESS;
   const SNMP_ObjectId &name = row.getName();
   bool columns = name.length() >= 15;
   auto answer = SnmpGetAll(transport, {columns ? WithElement(name, 14, 11) : name, columns ? WithElement(name, 14, 22) : name});
   if (answer == nullptr)
      return SNMP_ERR_SUCCESS;
   auto station = new WirelessStationInfo(); // all fields zero
   for (int i = 0; i < 6; i++)
      station->macAddr[i] = static_cast<uint8_t>(name.getElement(15 + i));
   uint32_t ip = 0;
   for (int i = 0; i < 4; i++)
      ip = (ip << 8) | (name.getElement(21 + i) & 0xFF);
   station->ipAddr = InetAddress(ip, 32);
   answer->getVariable(0)->getRawValue(station->bssid, sizeof(station->bssid));
   station->vlan = answer->getVariable(1)->getValueAsInt();
   station->apMatchPolicy = AP_MATCH_BY_BSSID;
   stations->add(station);
   return SNMP_ERR_SUCCESS;
}
} // namespace

RadioBand ArubaRadioBand(int32_t radioType, uint32_t channel)
{
   switch (radioType)
   {
   case 1:
      return RADIO_BAND_5_GHZ;
   case 2:
   case 3:
      return RADIO_BAND_2_4_GHZ;
   case 4:
      return (channel > 14) ? RADIO_BAND_5_GHZ : RADIO_BAND_2_4_GHZ;
   case 6:
      return RADIO_BAND_6_GHZ;
   default:
      return RADIO_BAND_UNKNOWN;
   }
}

ObjectArray<AccessPointInfo> *ArubaSwitchDriver::getAccessPoints(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto aps = new ObjectArray<AccessPointInfo>(0, 16, Ownership::True);
   if (SnmpWalk(transport, L"1.3.6.1.4.1.14823.2.2.1.5.2.1.4.1.3",
                [transport, aps](SNMP_Variable *v) { return AddAccessPoint(transport, *v, aps); }) == SNMP_ERR_SUCCESS)
      return aps;
   delete aps;
   return nullptr;
}

AccessPointState ArubaSwitchDriver::getAccessPointState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t apIndex,
                                                        const MacAddress &macAddr, const InetAddress &ipAddr,
                                                        const StructArray<RadioInterfaceInfo> &radios)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return AP_UNKNOWN;
   SNMP_ObjectId oid{1, 3, 6, 1, 4, 1, 14823, 2, 2, 1, 5, 2, 1, 4, 1, 19};
   for (size_t i = 0; i < 6; i++)
      oid.extend((i < macAddr.length()) ? macAddr.value()[i] : 0);
   int32_t status;
   if (SnmpGetEx(transport, nullptr, oid.value(), oid.length(), &status, sizeof(status), 0) != SNMP_ERR_SUCCESS)
      return AP_UNKNOWN;
   return (status == 1) ? AP_UP : (status == 2) ? AP_DOWN : AP_UNKNOWN;
}

ObjectArray<WirelessStationInfo> *ArubaSwitchDriver::getWirelessStations(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto stations = new ObjectArray<WirelessStationInfo>(0, 16, Ownership::True);
   if (SnmpWalk(transport, L"1.3.6.1.4.1.14823.2.2.1.4.1.2.1.26",
                [transport, stations](SNMP_Variable *v) { return AddStation(transport, *v, stations); }) == SNMP_ERR_SUCCESS)
      return stations;
   delete stations;
   return nullptr;
}
