// Symbol wireless switches. Adopted access points are rows of the access
// point table with up to two radios, each read from the radio tables by
// its own index; access points not yet adopted have a table of their own.
// Every list is all or nothing: a failed read drops it.
#include "symbol.h"

#include <ndd-oid.h>
#include <ndd-snmp-walk.h>
#include <ndd-wireless.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-request.h>
#include <ovsrv-wireless.h>
#include <ovversion.h>

#include <ovlog.h>
#include <ovtext.h>

#include <cstring>
#include <cwchar>
#include <iterator>
#include <vector>

namespace
{
const std::vector<uint32_t> ADOPTED_TABLE = {1, 3, 6, 1, 4, 1, 388, 14, 3, 2, 1, 9, 2, 1, 2};
const std::vector<uint32_t> UNADOPTED_TABLE = {1, 3, 6, 1, 4, 1, 388, 14, 3, 2, 1, 9, 4, 1, 2};

uint32_t Get(SNMP_Transport *transport, std::vector<uint32_t> oid, uint32_t index, void *value, size_t size, uint32_t flags)
{
   oid.push_back(index);
   return SnmpGetEx(transport, nullptr, oid.data(), oid.size(), value, size, flags);
}

uint32_t GetInteger(SNMP_Transport *transport, const std::vector<uint32_t> &oid, uint32_t index, int32_t *value)
{
   *value = 0;
   return Get(transport, oid, index, value, sizeof(int32_t), 0);
}

uint32_t ReadRadio(SNMP_Transport *transport, uint32_t index, RadioInterfaceInfo *radio)
{
   static const std::vector<uint32_t> bssid = {1, 3, 6, 1, 4, 1, 388, 14, 3, 2, 1, 11, 11, 1, 1};
   static const std::vector<uint32_t> name = {1, 3, 6, 1, 4, 1, 388, 14, 3, 2, 1, 11, 5, 1, 3};
   static const std::vector<uint32_t> channel = {1, 3, 6, 1, 4, 1, 388, 14, 3, 2, 1, 11, 11, 1, 6};
   static const std::vector<uint32_t> powerDBm = {1, 3, 6, 1, 4, 1, 388, 14, 3, 2, 1, 11, 11, 1, 7};
   static const std::vector<uint32_t> powerMW = {1, 3, 6, 1, 4, 1, 388, 14, 3, 2, 1, 11, 11, 1, 8};
   *radio = {};
   radio->index = index;
   uint8_t mac[256] = {};
   wchar_t text[64] = {};
   int32_t channelNumber = 0;
   uint32_t rc = Get(transport, bssid, index, mac, sizeof(mac), SG_RAW_RESULT);
   if (rc == SNMP_ERR_SUCCESS)
      rc = Get(transport, name, index, text, sizeof(text), SG_STRING_RESULT);
   if (rc == SNMP_ERR_SUCCESS)
      rc = GetInteger(transport, channel, index, &channelNumber);
   if (rc == SNMP_ERR_SUCCESS)
      rc = GetInteger(transport, powerDBm, index, &radio->powerDBm);
   if (rc == SNMP_ERR_SUCCESS)
      rc = GetInteger(transport, powerMW, index, &radio->powerMW);
   memcpy(radio->bssid, mac, sizeof(radio->bssid));
   wcslcpy(radio->name, text, std::size(radio->name));
   radio->channel = static_cast<uint16_t>(channelNumber);
   return rc;
}

uint32_t AddAdopted(SNMP_Transport *transport, const SNMP_Variable &row, ObjectArray<AccessPointInfo> *aps)
{
   static const std::vector<uint32_t> serialColumn = {1, 3, 6, 1, 4, 1, 388, 14, 3, 2, 1, 9, 2, 1, 4};
   static const std::vector<uint32_t> radioCountColumn = {1, 3, 6, 1, 4, 1, 388, 14, 3, 2, 1, 9, 2, 1, 9};
   static const std::vector<uint32_t> firstRadioColumn = {1, 3, 6, 1, 4, 1, 388, 14, 3, 2, 1, 9, 2, 1, 10};
   static const std::vector<uint32_t> secondRadioColumn = {1, 3, 6, 1, 4, 1, 388, 14, 3, 2, 1, 9, 2, 1, 11};
   static const std::vector<uint32_t> modelColumn = {1, 3, 6, 1, 4, 1, 388, 14, 3, 2, 1, 11, 5, 1, 5};
   const SNMP_ObjectId &name = row.getName();
   uint32_t index = name.value()[name.length() - 1];
   wchar_t serial[128] = {};
   int32_t radioCount = 0, model = 0;
   int32_t radios[2] = {};
   uint32_t rc = Get(transport, serialColumn, index, serial, sizeof(serial), SG_STRING_RESULT);
   if (rc == SNMP_ERR_SUCCESS)
      rc = GetInteger(transport, radioCountColumn, index, &radioCount);
   if (rc == SNMP_ERR_SUCCESS && radioCount != 0)
      rc = GetInteger(transport, firstRadioColumn, index, &radios[0]);
   if (rc == SNMP_ERR_SUCCESS && radioCount >= 2)
      rc = GetInteger(transport, secondRadioColumn, index, &radios[1]);
   if (rc == SNMP_ERR_SUCCESS)
      rc = GetInteger(transport, modelColumn, static_cast<uint32_t>(radios[0]), &model);
   if (rc != SNMP_ERR_SUCCESS)
      return rc;
   uint8_t mac[6] = {};
   row.getRawValue(mac, sizeof(mac));
   auto ap = new AccessPointInfo(index, MacAddress(mac, sizeof(mac)), InetAddress(), AP_UP, nullptr, nullptr, SymbolModelName(model), serial);
   aps->add(ap);
   for (int32_t radioIndex : radios)
   {
      if (radioIndex == 0)
         break;
      RadioInterfaceInfo radio;
      rc = ReadRadio(transport, static_cast<uint32_t>(radioIndex), &radio);
      if (rc != SNMP_ERR_SUCCESS)
         return rc;
      ap->radioInterfaces.add(radio);
   }
   return SNMP_ERR_SUCCESS;
}

uint32_t AddUnadopted(SNMP_Transport *transport, const SNMP_Variable &row, ObjectArray<AccessPointInfo> *aps)
{
   static const std::vector<uint32_t> modelColumn = {1, 3, 6, 1, 4, 1, 388, 14, 3, 2, 1, 9, 4, 1, 3};
   const SNMP_ObjectId &name = row.getName();
   uint32_t index = name.value()[name.length() - 1];
   int32_t model = 0;
   if (GetInteger(transport, modelColumn, index, &model) != SNMP_ERR_SUCCESS)
      model = 0;
   uint8_t mac[6] = {};
   row.getRawValue(mac, sizeof(mac));
   aps->add(new AccessPointInfo(index, MacAddress(mac, sizeof(mac)), InetAddress(), AP_UNPROVISIONED, nullptr, nullptr,
                                SymbolModelName(model), nullptr));
   return SNMP_ERR_SUCCESS;
}
} // namespace

const wchar_t *SymbolModelName(int32_t code)
{
   static const wchar_t *const models[] = {L"AP100", L"AP200", L"AP300", L"AP4131"};
   return (code >= 1 && code <= 4) ? models[code - 1] : L"UNKNOWN";
}

const wchar_t *SymbolDriver::getName() const
{
   return L"SYMBOL-WS";
}

const wchar_t *SymbolDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int SymbolDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 388};
   return IsUnderPrefix(oid, prefix) ? 127 : 0;
}

bool SymbolDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   uint8_t buffer[256];
   return SnmpGetEx(context->getSNMPTransport(), L"1.3.6.1.4.1.388.14.1.6.1.10.0", nullptr, 0, buffer, sizeof(buffer), SG_RAW_RESULT) ==
          SNMP_ERR_SUCCESS;
}

int SymbolDriver::getClusterMode(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   int32_t clustered = 0, role = 0;
   if (transport == nullptr ||
       SnmpGetEx(transport, L".1.3.6.1.4.1.388.14.1.8.1.2.0", nullptr, 0, &clustered, sizeof(clustered), 0) != SNMP_ERR_SUCCESS)
      return -1;
   if (clustered != 1)
      return 0;
   if (SnmpGetEx(transport, L".1.3.6.1.4.1.388.14.1.8.1.3.0", nullptr, 0, &role, sizeof(role), 0) != SNMP_ERR_SUCCESS)
      return -1;
   return (role == 1 || role == 2) ? role : -1;
}

bool SymbolDriver::isWirelessController(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return true;
}

ObjectArray<AccessPointInfo> *SymbolDriver::getAccessPoints(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto aps = new ObjectArray<AccessPointInfo>(0, 16, Ownership::True);
   uint32_t rc = SnmpWalk(transport, ADOPTED_TABLE, [transport, aps](SNMP_Variable *v) { return AddAdopted(transport, *v, aps); });
   if (rc == SNMP_ERR_SUCCESS)
      rc = SnmpWalk(transport, UNADOPTED_TABLE, [transport, aps](SNMP_Variable *v) { return AddUnadopted(transport, *v, aps); });
   if (rc == SNMP_ERR_SUCCESS)
      return aps;
   ovlog_debug_tag(DEBUG_TAG_SYMBOL, 5, L"SymbolDriver::getAccessPoints: access point tables not read (%ls)", SnmpGetErrorText(rc));
   delete aps;
   return nullptr;
}

AccessPointState SymbolDriver::getAccessPointState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t apIndex,
                                                   const MacAddress &macAddr, const InetAddress &ipAddr,
                                                   const StructArray<RadioInterfaceInfo> &radios)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return AP_UNKNOWN;
   wchar_t oid[128];
   swprintf(oid, std::size(oid), L".1.3.6.1.4.1.388.14.3.2.1.9.2.1.9.%d", static_cast<int>(apIndex));
   int32_t radioCount = 0;
   if (SnmpGetEx(transport, oid, nullptr, 0, &radioCount, sizeof(radioCount), 0) == SNMP_ERR_SUCCESS && radioCount != 0)
      return AP_UP;
   bool listed = false;
   uint32_t rc = SnmpWalk(transport, UNADOPTED_TABLE, [&listed, &macAddr](SNMP_Variable *v) {
      uint8_t mac[6] = {};
      v->getRawValue(mac, sizeof(mac));
      if (macAddr.length() == 6 && memcmp(mac, macAddr.value(), 6) == 0)
         listed = true;
      return static_cast<uint32_t>(SNMP_ERR_SUCCESS);
   });
   if (rc != SNMP_ERR_SUCCESS)
      return AP_UNKNOWN;
   return listed ? AP_UNPROVISIONED : AP_DOWN;
}

ObjectArray<WirelessStationInfo> *SymbolDriver::getWirelessStations(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   return (transport != nullptr) ? ReadSwitchStationTable(transport) : nullptr;
}
