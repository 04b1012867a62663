// SAF Integra-B radios: the exact rating and the hardware identity, whose
// version follows ";Vers:" in the system description.
#include "saf.h"

#include <ovlog.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-transport.h>
#include <ovstring.h>
#include <ovtext.h>
#include <ovversion.h>

#include <iterator>
#include <memory>

namespace
{
// The text after ";Vers:" up to the next ";", trimmed; empty without one.
String VersionIn(const String &description)
{
   const wchar_t *start = wcsstr(description.cstr(), L";Vers:");
   if (start == nullptr)
      return String();
   start += 6;
   const wchar_t *end = wcschr(start, L';');
   return String(start, (end != nullptr) ? static_cast<size_t>(end - start) : wcslen(start)).trimmed();
}
} // namespace

const wchar_t *SafIntegraBDriver::getName() const
{
   return L"SAF-INTEGRA-B";
}

const wchar_t *SafIntegraBDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int SafIntegraBDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t id[] = {1, 3, 6, 1, 4, 1, 7571, 100, 1, 1, 7, 1};
   return (oid.length() == std::size(id) && oid.compare(id, std::size(id)) == SNMP_OID_EQUAL) ? 200 : 0;
}

bool SafIntegraBDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool SafIntegraBDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return false;
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   for (const wchar_t *oid : {L".1.3.6.1.4.1.7571.100.1.1.7.1.4.13.0", L".1.3.6.1.4.1.7571.100.1.1.7.1.4.12.0",
                              L".1.3.6.1.4.1.7571.100.1.1.7.1.4.11.0", L".1.3.6.1.2.1.1.1.0"})
      request.bindVariable(new SNMP_Variable(oid));
   SNMP_PDU *rawResponse = nullptr;
   if (transport->doRequest(&request, &rawResponse) != SNMP_ERR_SUCCESS)
      return false;
   std::unique_ptr<SNMP_PDU> response(rawResponse);
   if (response->getNumVariables() != 4)
   {
      ovlog_debug_tag(DEBUG_TAG_SAF, 4, L"Malformed device response in SafIntegraBDriver::getHardwareInformation");
      return false;
   }
   wcslcpy(hwInfo->vendor, L"SAF Tehnika", std::size(hwInfo->vendor));
   response->getVariable(0)->getValueAsString(hwInfo->productCode, std::size(hwInfo->productCode));
   response->getVariable(1)->getValueAsString(hwInfo->serialNumber, std::size(hwInfo->serialNumber));
   response->getVariable(2)->getValueAsString(hwInfo->productName, std::size(hwInfo->productName));
   wchar_t description[1024];
   response->getVariable(3)->getValueAsString(description, std::size(description));
   wcslcpy(hwInfo->productVersion, VersionIn(description).cstr(), std::size(hwInfo->productVersion));
   return true;
}
