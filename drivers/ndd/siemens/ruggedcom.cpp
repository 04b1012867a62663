// Siemens RuggedCom switches: the rating, hardware identity (version,
// serial number, and model and order code from a "Siemens, RUGGEDCOM, ..."
// system description) and ports named by their number.
#include "ruggedcom.h"

#include <ovsnmp-pdu.h>
#include <ovsnmp-transport.h>
#include <ovlog.h>
#include <ovstrlist.h>
#include <ovstring.h>
#include <ovtext.h>
#include <ovversion.h>

#include <cwchar>
#include <memory>
#include <iterator>

const wchar_t *RuggedComDriver::getName() const
{
   return L"RUGGEDCOM";
}

const wchar_t *RuggedComDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int RuggedComDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t model[] = {1, 3, 6, 1, 4, 1, 15004, 2, 1};
   return (oid.length() == std::size(model) && oid.compare(model, std::size(model)) == SNMP_OID_EQUAL) ? 250 : 0;
}

bool RuggedComDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool RuggedComDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return false;
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   for (const wchar_t *oid : {L".1.3.6.1.4.1.15004.4.2.3.3.0", L".1.3.6.1.4.1.15004.4.2.3.1.0", L".1.3.6.1.2.1.1.1.0"})
      request.bindVariable(new SNMP_Variable(oid));
   SNMP_PDU *rawResponse = nullptr;
   if (transport->doRequest(&request, &rawResponse) != SNMP_ERR_SUCCESS)
      return false;
   std::unique_ptr<SNMP_PDU> response(rawResponse);
   if (response->getNumVariables() != 3)
   {
      ovlog_debug_tag(DEBUG_TAG_SIEMENS, 4, L"Malformed device response in RuggedComDriver::getHardwareInformation");
      return false;
   }

   wcslcpy(hwInfo->vendor, L"Siemens AG", std::size(hwInfo->vendor));
   wchar_t version[16];
   response->getVariable(0)->getValueAsString(version, std::size(version));
   wchar_t *space = wcschr(version, L' ');
   if (space != nullptr)
      *space = 0;
   wcslcpy(hwInfo->productVersion, (version[0] == L'v') ? version + 1 : version, std::size(hwInfo->productVersion));
   response->getVariable(1)->getValueAsString(hwInfo->serialNumber, std::size(hwInfo->serialNumber));

   wchar_t description[1024];
   StringList pieces = String(response->getVariable(2)->getValueAsString(description, std::size(description))).split(L",", true);
   if (pieces.size() > 2 && wcscasecmp(pieces.get(0), L"Siemens") == 0 && wcscasecmp(pieces.get(1), L"RUGGEDCOM") == 0)
   {
      wcslcpy(hwInfo->productName, pieces.get(2), std::size(hwInfo->productName));
      if (pieces.size() > 3)
         wcslcpy(hwInfo->productCode, pieces.get(3), std::size(hwInfo->productCode));
   }
   return true;
}

InterfaceList *RuggedComDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      wchar_t *end;
      long number = wcstol(iface->name, &end, 10);
      if (iface->type != 6 || end == iface->name || *end != 0)
         continue;
      iface->isPhysicalPort = true;
      iface->location = InterfacePhysicalLocation();
      iface->location.port = static_cast<uint32_t>(number);
   }
   return interfaces;
}
