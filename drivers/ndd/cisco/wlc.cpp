// AireOS wireless LAN controllers: recognised by their inventory model,
// described by the inventory, virtual when the model says so, their
// redundancy role, access points and clients.
#include "cisco.h"

#include <ndd-oid.h>
#include <ndd-snmp-get.h>
#include <ovlog.h>
#include <ovsnmp-request.h>
#include <ovtext.h>
#include <ovversion.h>

#include <cstring>
#include <memory>
#include <cwchar>
#include <iterator>
#include <vector>

namespace
{
bool ReadModel(SNMP_Transport *transport, wchar_t *model, size_t size)
{
   return transport != nullptr && SnmpGetEx(transport, L".1.3.6.1.4.1.14179.1.1.1.3.0", nullptr, 0, model, size * sizeof(wchar_t),
                                            SG_STRING_RESULT) == SNMP_ERR_SUCCESS;
}

bool TakeText(const SNMP_PDU &answer, size_t position, wchar_t *field, size_t size)
{
   const SNMP_Variable *v = answer.getVariable(position);
   if (v == nullptr || v->getType() != ASN_OCTET_STRING)
      return false;
   wchar_t text[257];
   v->getValueAsString(text, std::size(text));
   wcslcpy(field, text, size);
   return true;
}

uint32_t AddClient(SNMP_Transport *transport, const SNMP_Variable &row, ObjectArray<WirelessStationInfo> *stations)
{
   std::vector<SNMP_ObjectId> oids;
   for (uint32_t column : {2, 4, 5, 7, 29})
   {
      SNMP_ObjectId oid(row.getName());
      oid.changeElement(11, column);
      oids.push_back(oid);
   }
   auto answer = SnmpGetAll(transport, oids);
   if (answer == nullptr)
      return SNMP_ERR_SUCCESS;
   auto station = new WirelessStationInfo(); // all fields zero
   row.getRawValue(station->macAddr, sizeof(station->macAddr));
   wchar_t address[33];
   answer->getVariable(0)->getValueAsString(address, std::size(address));
   station->ipAddr = InetAddress::parse(address);
   answer->getVariable(1)->getRawValue(station->bssid, sizeof(station->bssid));
   station->rfIndex = answer->getVariable(2)->getValueAsUInt();
   answer->getVariable(3)->getValueAsString(station->ssid, std::size(station->ssid));
   station->vlan = answer->getVariable(4)->getValueAsInt();
   station->apMatchPolicy = AP_MATCH_BY_BSSID;
   stations->add(station);
   return SNMP_ERR_SUCCESS;
}
} // namespace

const wchar_t *CiscoWirelessControllerDriver::getName() const
{
   return L"CISCO-WLC";
}

const wchar_t *CiscoWirelessControllerDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int CiscoWirelessControllerDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t aireos[] = {1, 3, 6, 1, 4, 1, 14179};
   return (IsUnderPrefix(oid, aireos) || IsCiscoProductId(oid)) ? 128 : 0;
}

bool CiscoWirelessControllerDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   wchar_t model[1024];
   if (!ReadModel(context->getSNMPTransport(), model, std::size(model)))
      return false;
   ovlog_debug_tag(DEBUG_TAG_WLC, 5, L"agentInventoryMachineModel=\"%ls\"", model);
   return wcsncmp(model, L"AIR-WLC44", 9) == 0 || wcsncmp(model, L"AIR-CT55", 8) == 0 || wcsncmp(model, L"AIR-CT85", 8) == 0 ||
          wcsncmp(model, L"AIR-CTVM", 8) == 0;
}

bool CiscoWirelessControllerDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData,
                                                           DeviceHardwareInfo *hwInfo)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return true;
   std::vector<SNMP_ObjectId> oids;
   for (const wchar_t *oid : {L".1.3.6.1.4.1.14179.1.1.1.3.0", L".1.3.6.1.4.1.14179.1.1.1.13.0", L".1.3.6.1.4.1.14179.1.1.1.14.0",
                              L".1.3.6.1.4.1.14179.1.1.1.4.0", L".1.3.6.1.4.1.14179.1.1.1.12.0"})
      oids.push_back(SNMP_ObjectId::parse(oid));
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   for (const SNMP_ObjectId &oid : oids)
      request.bindVariable(new SNMP_Variable(oid));
   SNMP_PDU *response = nullptr;
   if (transport->doRequest(&request, &response) != SNMP_ERR_SUCCESS)
      return true;
   std::unique_ptr<SNMP_PDU> answer(response);
   TakeText(*answer, 0, hwInfo->productCode, std::size(hwInfo->productCode));
   if (!TakeText(*answer, 1, hwInfo->productName, std::size(hwInfo->productName)))
      wcslcpy(hwInfo->productName, hwInfo->productCode, std::size(hwInfo->productName));
   TakeText(*answer, 2, hwInfo->productVersion, std::size(hwInfo->productVersion));
   TakeText(*answer, 3, hwInfo->serialNumber, std::size(hwInfo->serialNumber));
   if (!TakeText(*answer, 4, hwInfo->vendor, std::size(hwInfo->vendor)))
      wcslcpy(hwInfo->vendor, L"Cisco Systems Inc.", std::size(hwInfo->vendor));
   return true;
}

bool CiscoWirelessControllerDriver::getVirtualizationType(DeviceContext *context, NObject *node, DriverData *driverData,
                                                          VirtualizationType *type)
{
   wchar_t model[1024];
   if (!ReadModel(context->getSNMPTransport(), model, std::size(model)))
      return false;
   *type = (wcsncmp(model, L"AIR-CTVM", 8) == 0) ? VTYPE_VIRTUAL_MACHINE : VTYPE_NONE;
   return true;
}

int CiscoWirelessControllerDriver::getClusterMode(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   int32_t value;
   if (transport == nullptr ||
       SnmpGetEx(transport, L".1.3.6.1.4.1.9.9.615.1.2.1.0", nullptr, 0, &value, sizeof(value), 0) != SNMP_ERR_SUCCESS || value != 1)
      return 0;
   if (SnmpGetEx(transport, L".1.3.6.1.4.1.9.9.615.1.2.2.0", nullptr, 0, &value, sizeof(value), 0) != SNMP_ERR_SUCCESS)
      return 0;
   return (value == 1) ? 1 : 2;
}

bool CiscoWirelessControllerDriver::isWirelessController(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return true;
}

ObjectArray<AccessPointInfo> *CiscoWirelessControllerDriver::getAccessPoints(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   return (transport != nullptr) ? ReadControllerAccessPoints(transport) : nullptr;
}

AccessPointState CiscoWirelessControllerDriver::getAccessPointState(DeviceContext *context, NObject *node, DriverData *driverData,
                                                                    uint32_t apIndex, const MacAddress &macAddr, const InetAddress &ipAddr,
                                                                    const StructArray<RadioInterfaceInfo> &radios)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   return (transport != nullptr) ? ReadControllerAccessPointState(transport, apIndex, macAddr, radios, DEBUG_TAG_WLC) : AP_UNKNOWN;
}

ObjectArray<WirelessStationInfo> *CiscoWirelessControllerDriver::getWirelessStations(DeviceContext *context, NObject *node,
                                                                                     DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto stations = new ObjectArray<WirelessStationInfo>(0, 16, Ownership::True);
   if (SnmpWalk(transport, L".1.3.6.1.4.1.14179.2.1.4.1.1",
                [transport, stations](SNMP_Variable *v) { return AddClient(transport, *v, stations); }) == SNMP_ERR_SUCCESS)
      return stations;
   delete stations;
   return nullptr;
}
