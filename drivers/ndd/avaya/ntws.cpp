// NTWS wireless controllers: access points with their radios, those not
// yet provisioned, and the stations. Access point rows are indexed by the
// serial number, one character per element after its length.
#include "avaya.h"

#include <ndd-oid.h>
#include <ndd-snmp-get.h>
#include <ndd-snmp-walk.h>
#include <ndd-wireless.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-request.h>
#include <ovsrv-wireless.h>
#include <ovversion.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

namespace
{
const std::vector<uint32_t> ACCESS_POINT_TABLE = {1, 3, 6, 1, 4, 1, 45, 6, 1, 4, 5, 1, 1, 2, 1, 2};
const std::vector<uint32_t> RADIO_TABLE = {1, 3, 6, 1, 4, 1, 45, 6, 1, 4, 5, 1, 1, 4, 1, 3};
const std::vector<uint32_t> UNPROVISIONED_TABLE = {1, 3, 6, 1, 4, 1, 45, 6, 1, 4, 15, 1, 2, 1, 2};
const size_t AP_TABLE_COLUMN = 15; // 0-based; the serial number's length follows

String Text(const SNMP_Variable *v, size_t limit)
{
   std::vector<wchar_t> buffer(limit + 1);
   v->getValueAsString(buffer.data(), buffer.size());
   return String(buffer.data());
}

// The serial number's length and characters, as the row index holds them.
std::vector<uint32_t> SerialIndex(const SNMP_ObjectId &row)
{
   if (row.length() <= AP_TABLE_COLUMN + 1)
      return {0};
   const uint32_t *index = row.value() + AP_TABLE_COLUMN + 1;
   size_t length = std::min<size_t>(index[0], row.length() - AP_TABLE_COLUMN - 2);
   return std::vector<uint32_t>(index, index + length + 1);
}

String SerialText(const std::vector<uint32_t> &serialIndex)
{
   std::wstring text;
   for (size_t i = 1; i < serialIndex.size(); i++)
      text += static_cast<wchar_t>(serialIndex[i]);
   return String(text.c_str());
}

uint32_t AddAccessPoint(SNMP_Transport *transport, const SNMP_Variable &row, ObjectArray<AccessPointInfo> *aps)
{
   std::vector<uint32_t> serialIndex = SerialIndex(row.getName());
   std::vector<SNMP_ObjectId> columns;
   for (uint32_t column : {6, 8, 10, 13, 19})
   {
      std::vector<uint32_t> oid(ACCESS_POINT_TABLE);
      oid[AP_TABLE_COLUMN] = column;
      oid.insert(oid.end(), serialIndex.begin(), serialIndex.end());
      columns.emplace_back(oid.data(), oid.size());
   }
   auto answer = SnmpGetAll(transport, columns);
   if (answer == nullptr)
      return SNMP_ERR_SUCCESS;
   uint8_t mac[6] = {};
   row.getRawValue(mac, sizeof(mac));
   aps->add(new AccessPointInfo(answer->getVariable(4)->getValueAsUInt(), MacAddress(mac, sizeof(mac)),
                                InetAddress::parse(Text(answer->getVariable(2), 32).cstr()), AP_UP,
                                Text(answer->getVariable(1), 256).cstr(), Text(answer->getVariable(3), 256).cstr(),
                                Text(answer->getVariable(0), 256).cstr(), SerialText(serialIndex).cstr()));
   return SNMP_ERR_SUCCESS;
}

uint32_t AddRadio(SNMP_Transport *transport, const SNMP_Variable &row, AccessPointInfo *ap)
{
   const SNMP_ObjectId &name = row.getName();
   RadioInterfaceInfo radio = {};
   radio.index = name.value()[name.length() - 1];
   swprintf(radio.name, std::size(radio.name), L"Radio%u", radio.index);
   row.getRawValue(radio.bssid, sizeof(radio.bssid));
   std::vector<SNMP_ObjectId> columns;
   for (uint32_t column : {6, 7})
   {
      std::vector<uint32_t> oid(name.value(), name.value() + name.length());
      oid[AP_TABLE_COLUMN] = column;
      columns.emplace_back(oid.data(), oid.size());
   }
   auto answer = SnmpGetAll(transport, columns);
   if (answer == nullptr)
      return SNMP_ERR_SUCCESS;
   radio.powerDBm = answer->getVariable(0)->getValueAsInt();
   radio.powerMW = PowerMilliwatts(radio.powerDBm);
   radio.channel = static_cast<uint16_t>(answer->getVariable(1)->getValueAsUInt());
   ap->radioInterfaces.add(radio);
   return SNMP_ERR_SUCCESS;
}

void AddRadios(SNMP_Transport *transport, AccessPointInfo *ap)
{
   std::vector<uint32_t> root(RADIO_TABLE);
   std::vector<uint32_t> serial = {static_cast<uint32_t>(wcslen(ap->serial))};
   for (const wchar_t *c = ap->serial; *c != 0; c++)
      serial.push_back(static_cast<uint32_t>(*c));
   root.insert(root.end(), serial.begin(), serial.end());
   SnmpWalk(transport, root, [transport, ap](SNMP_Variable *v) { return AddRadio(transport, *v, ap); });
}

uint32_t AddUnprovisioned(const SNMP_Variable &row, ObjectArray<AccessPointInfo> *aps)
{
   aps->add(new AccessPointInfo(0, MacAddress(6), InetAddress(), AP_UNPROVISIONED, nullptr, nullptr,
                                Text(&row, 128).cstr(), nullptr));
   return SNMP_ERR_SUCCESS;
}
} // namespace

const wchar_t *NtwsDriver::getName() const
{
   return L"NTWS";
}

const wchar_t *NtwsDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int NtwsDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 45, 6, 1, 3, 1};
   return IsUnderPrefix(oid, prefix) ? 127 : 0;
}

bool NtwsDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   uint8_t buffer[2048];
   return SnmpGetEx(context->getSNMPTransport(), L"1.3.6.1.4.1.45.6.1.4.2.1.1.0", nullptr, 0, buffer, sizeof(buffer), SG_RAW_RESULT) ==
          SNMP_ERR_SUCCESS;
}

void NtwsDriver::analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData)
{
}

int NtwsDriver::getClusterMode(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return -1;
}

bool NtwsDriver::isWirelessController(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return true;
}

ObjectArray<AccessPointInfo> *NtwsDriver::getAccessPoints(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto aps = new ObjectArray<AccessPointInfo>(0, 16, Ownership::True);
   if (SnmpWalk(transport, ACCESS_POINT_TABLE, [transport, aps](SNMP_Variable *v) { return AddAccessPoint(transport, *v, aps); }) !=
       SNMP_ERR_SUCCESS)
   {
      delete aps;
      return nullptr;
   }
   for (int i = 0; i < aps->size(); i++)
      AddRadios(transport, aps->get(i));
   if (SnmpWalk(transport, UNPROVISIONED_TABLE, [aps](SNMP_Variable *v) { return AddUnprovisioned(*v, aps); }) != SNMP_ERR_SUCCESS)
   {
      delete aps;
      return nullptr;
   }
   return aps;
}

ObjectArray<WirelessStationInfo> *NtwsDriver::getWirelessStations(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   return (transport != nullptr) ? ReadSwitchStationTable(transport) : nullptr;
}
