// Catalyst 9800 controllers (IOS): recognised by sysDescr, virtual as
// C9800-CL, their redundancy role from the redundancy framework, access
// points as AireOS controllers give them, and clients whose radio is found
// through the access point's radio types.
#include "cisco.h"

#include <ndd-oid.h>
#include <ndd-snmp-get.h>
#include <ovlog.h>
#include <ovsnmp-request.h>

#include <cwchar>
#include <iterator>
#include <map>
#include <vector>

namespace
{
// Access point base MAC (first byte most significant) -> radio slot -> interface type.
typedef std::map<uint64_t, std::map<uint32_t, int32_t>> RadioMap;

uint64_t MacNumber(const uint32_t *elements)
{
   uint64_t number = 0;
   for (int i = 0; i < 6; i++)
      number = (number << 8) | (elements[i] & 0xFF);
   return number;
}

RadioMap ReadRadioMap(SNMP_Transport *transport, NObject *node)
{
   RadioMap radios;
   uint32_t rc = SnmpWalk(transport, L"1.3.6.1.4.1.14179.2.2.2.1.2",
                          [&radios](SNMP_Variable *v)
                          {
                             const SNMP_ObjectId &name = v->getName();
                             if (name.length() >= 7)
                                radios[MacNumber(name.value() + name.length() - 7)][name.getLastElement()] = v->getValueAsInt();
                             return SNMP_ERR_SUCCESS;
                          });
   if (rc != SNMP_ERR_SUCCESS)
      ovlog_debug_tag(DEBUG_TAG_C9800, 5, L"CiscoC9800Driver::getWirelessStations(%ls): cannot read bsnAPIfTable", NodeName(node));
   return radios;
}

// The lowest slot of the access point with that interface type, or the fallback.
uint32_t SlotOfType(const RadioMap &radios, const uint8_t *bssid, int32_t type, uint32_t fallback)
{
   uint32_t elements[6];
   for (int i = 0; i < 6; i++)
      elements[i] = bssid[i];
   auto ap = radios.find(MacNumber(elements));
   if (ap == radios.end())
      return fallback;
   for (const auto &[slot, slotType] : ap->second)
   {
      if (slotType == type)
         return slot;
   }
   return fallback;
}

uint32_t AddClient(SNMP_Transport *transport, const SNMP_Variable &row, const RadioMap &radios, ObjectArray<WirelessStationInfo> *stations)
{
   const SNMP_ObjectId &name = row.getName();
   if (name.length() < 20)
      return SNMP_ERR_SUCCESS;
   std::vector<SNMP_ObjectId> oids;
   for (uint32_t column : {2, 9, 10, 13, 28, 50})
   {
      SNMP_ObjectId oid(name);
      oid.changeElement(13, column);
      oids.push_back(oid);
   }
   auto answer = SnmpGetAll(transport, oids);
   if (answer == nullptr || answer->getVariable(0)->getValueAsInt() < 1 || answer->getVariable(0)->getValueAsInt() > 5)
      return SNMP_ERR_SUCCESS;
   auto station = new WirelessStationInfo(); // all fields zero
   for (int i = 0; i < 6; i++)
      station->macAddr[i] = static_cast<uint8_t>(name.getElement(name.length() - 6 + i));
   row.getRawValue(station->bssid, sizeof(station->bssid));
   station->apMatchPolicy = AP_MATCH_BY_BSSID;
   int32_t radioType = answer->getVariable(1)->getValueAsInt();
   station->rfIndex = (radioType == 6 || radioType == 7) ? 2
                      : (radioType == 1)                 ? SlotOfType(radios, station->bssid, 1, 0)
                      : (radioType == 2)                 ? SlotOfType(radios, station->bssid, 2, 1)
                                                         : 0;
   wchar_t address[33];
   answer->getVariable(2)->getValueAsString(address, std::size(address));
   station->ipAddr = InetAddress::parse(address);
   station->vlan = answer->getVariable(3)->getValueAsInt();
   answer->getVariable(4)->getValueAsString(station->ssid, std::size(station->ssid));
   station->txRate = station->rxRate = answer->getVariable(5)->getValueAsUInt() * 1000;
   stations->add(station);
   return SNMP_ERR_SUCCESS;
}
} // namespace

const wchar_t *CiscoC9800Driver::getName() const
{
   return L"CISCO-C9800";
}

int CiscoC9800Driver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   return IsCiscoProductId(oid) ? 200 : 0;
}

bool CiscoC9800Driver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   wchar_t sysDescr[1024];
   if (!ReadSysDescr(context->getSNMPTransport(), sysDescr, std::size(sysDescr)))
      return false;
   ovlog_debug_tag(DEBUG_TAG_C9800, 5, L"sysDescr=\"%ls\"", sysDescr);
   return wcsstr(sysDescr, L"Cisco IOS") != nullptr && wcsstr(sysDescr, L"C9800") != nullptr;
}

bool CiscoC9800Driver::getVirtualizationType(DeviceContext *context, NObject *node, DriverData *driverData, VirtualizationType *type)
{
   wchar_t sysDescr[1024];
   if (!ReadSysDescr(context->getSNMPTransport(), sysDescr, std::size(sysDescr)))
      return false;
   *type = (wcsstr(sysDescr, L"C9800-CL") != nullptr) ? VTYPE_VIRTUAL_MACHINE : VTYPE_NONE;
   return true;
}

int CiscoC9800Driver::getClusterMode(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return 0;
   auto answer = SnmpGetAll(
       transport, {SNMP_ObjectId{1, 3, 6, 1, 4, 1, 9, 9, 176, 1, 1, 2, 0}, SNMP_ObjectId{1, 3, 6, 1, 4, 1, 9, 9, 176, 1, 1, 4, 0}});
   if (answer == nullptr || answer->getVariable(0)->getType() != ASN_INTEGER || answer->getVariable(1)->getType() != ASN_INTEGER)
      return 0;
   int32_t unit = answer->getVariable(0)->getValueAsInt();
   int32_t peer = answer->getVariable(1)->getValueAsInt();
   ovlog_debug_tag(DEBUG_TAG_C9800, 6, L"cRFStatusUnitState=%d cRFStatusPeerUnitState=%d", unit, peer);
   if (peer < 3)
      return 0;
   if (unit > 9)
      return 1;
   return (unit < 3) ? 0 : 2;
}

bool CiscoC9800Driver::isWirelessController(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return true;
}

ObjectArray<AccessPointInfo> *CiscoC9800Driver::getAccessPoints(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   return (transport != nullptr) ? ReadControllerAccessPoints(transport) : nullptr;
}

AccessPointState CiscoC9800Driver::getAccessPointState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t apIndex,
                                                       const MacAddress &macAddr, const InetAddress &ipAddr,
                                                       const StructArray<RadioInterfaceInfo> &radios)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   return (transport != nullptr) ? ReadControllerAccessPointState(transport, apIndex, macAddr, radios, DEBUG_TAG_C9800) : AP_UNKNOWN;
}

ObjectArray<WirelessStationInfo> *CiscoC9800Driver::getWirelessStations(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   RadioMap radios = ReadRadioMap(transport, node);
   auto stations = new ObjectArray<WirelessStationInfo>(0, 64, Ownership::True);
   if (SnmpWalk(transport, L"1.3.6.1.4.1.9.9.599.1.3.1.1.8",
                [transport, &radios, stations](SNMP_Variable *v)
                { return AddClient(transport, *v, radios, stations); }) != SNMP_ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG_C9800, 5, L"CiscoC9800Driver::getWirelessStations(%ls): cannot read cldcClientTable", NodeName(node));
      delete stations;
      return nullptr;
   }
   ovlog_debug_tag(DEBUG_TAG_C9800, 6, L"CiscoC9800Driver::getWirelessStations(%ls): %d clients read", NodeName(node), stations->size());
   return stations;
}
