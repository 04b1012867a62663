// Radio power conversion and the wireless switch station table.
#include "ndd-wireless.h"
#include "ndd-snmp-walk.h"

#include <ovsnmp-codes.h>
#include <ovsnmp-request.h>
#include <ovtext.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <iterator>
#include <vector>

int32_t PowerMilliwatts(int32_t dBm)
{
   return static_cast<int32_t>(std::pow(10.0, static_cast<double>(dBm) / 10.0));
}

namespace
{
const size_t STATION_COLUMN = 14; // 0-based position of the column element
const size_t STATION_ROW_LENGTH = 32;

uint32_t ReadColumn(SNMP_Transport *transport, std::vector<uint32_t> row, uint32_t column, uint32_t *value)
{
   row[STATION_COLUMN] = column;
   *value = 0;
   return SnmpGetEx(transport, nullptr, row.data(), row.size(), value, sizeof(uint32_t), 0);
}

uint32_t AddStation(SNMP_Transport *transport, const SNMP_Variable &variable, ObjectArray<WirelessStationInfo> *stations)
{
   const SNMP_ObjectId &name = variable.getName();
   if (name.length() <= STATION_COLUMN)
      return SNMP_ERR_SUCCESS;
   std::vector<uint32_t> row(name.value(), name.value() + std::min(name.length(), STATION_ROW_LENGTH));
   uint32_t address, vlan, wlan, radio;
   uint32_t rc = ReadColumn(transport, row, 6, &address);
   if (rc == SNMP_ERR_SUCCESS)
      rc = ReadColumn(transport, row, 4, &vlan);
   if (rc == SNMP_ERR_SUCCESS)
      rc = ReadColumn(transport, row, 2, &wlan);
   if (rc == SNMP_ERR_SUCCESS)
      rc = ReadColumn(transport, row, 3, &radio);
   if (rc != SNMP_ERR_SUCCESS)
      return rc;
   uint32_t ssidObject[] = {1, 3, 6, 1, 4, 1, 388, 14, 3, 2, 1, 14, 1, 1, 4, wlan};
   wchar_t ssid[33] = {};
   rc = SnmpGetEx(transport, nullptr, ssidObject, std::size(ssidObject), ssid, sizeof(ssid), SG_STRING_RESULT);
   if (rc != SNMP_ERR_SUCCESS)
      return rc;
   auto station = new WirelessStationInfo(); // all fields zero
   variable.getRawValue(station->macAddr, sizeof(station->macAddr));
   station->ipAddr = InetAddress(address, 32);
   station->vlan = static_cast<int32_t>(vlan);
   station->rfIndex = radio;
   station->apMatchPolicy = AP_MATCH_BY_RFINDEX;
   wcslcpy(station->ssid, ssid, std::size(station->ssid));
   stations->add(station);
   return SNMP_ERR_SUCCESS;
}
} // namespace

ObjectArray<WirelessStationInfo> *ReadSwitchStationTable(SNMP_Transport *transport)
{
   static const uint32_t stationTable[] = {1, 3, 6, 1, 4, 1, 388, 14, 3, 2, 1, 12, 3, 1, 1};
   auto stations = new ObjectArray<WirelessStationInfo>(0, 16, Ownership::True);
   uint32_t rc = SnmpWalk(transport, stationTable, std::size(stationTable),
                          [transport, stations](SNMP_Variable *v) { return AddStation(transport, *v, stations); });
   return ListUnlessFailed(stations, rc);
}
