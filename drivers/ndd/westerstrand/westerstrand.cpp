// Westerstrand network clocks: the rating, product name and version from
// the first pair of vendor objects or else the second, and the location.
#include "westerstrand.h"

#include <ndd-oid.h>
#include <ndd-snmp-get.h>
#include <ovlog.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-transport.h>
#include <ovsrv-nobject.h>
#include <ovtext.h>
#include <ovversion.h>

#include <cwchar>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
const wchar_t *NodeName(const NObject *node)
{
   return (node != nullptr) ? node->getName() : L"";
}

// The answer to one GET, or null after the failure's log line.
std::unique_ptr<SNMP_PDU> Get(SNMP_Transport *transport, const std::vector<const wchar_t *> &objects, const wchar_t *operation,
                              const NObject *node)
{
   std::vector<SNMP_ObjectId> oids;
   for (const wchar_t *oid : objects)
      oids.push_back(SNMP_ObjectId::parse(oid));
   uint32_t rc;
   std::unique_ptr<SNMP_PDU> answer = SnmpGetAnswer(transport, oids, &rc);
   if (answer != nullptr)
      return answer;
   ovlog_debug_tag(DEBUG_TAG_WESTERSTRAND, 5, L"WesterstrandDriver::%ls(%ls): SNMP failure (%ls)", operation, NodeName(node),
                   SnmpGetErrorText(rc));
   return nullptr;
}

// The text of the first of the answers given that is an OCTET STRING.
bool TextOf(const SNMP_PDU &answer, std::initializer_list<size_t> positions, wchar_t *field, size_t size)
{
   for (size_t position : positions)
   {
      const SNMP_Variable *v = (position < answer.getNumVariables()) ? answer.getVariable(position) : nullptr;
      if (v != nullptr && v->getType() == ASN_OCTET_STRING)
      {
         v->getValueAsString(field, size);
         return true;
      }
   }
   return false;
}

bool Coordinate(const SNMP_PDU &answer, size_t position, const wchar_t *what, const NObject *node, double *value)
{
   const SNMP_Variable *v = (position < answer.getNumVariables()) ? answer.getVariable(position) : nullptr;
   if (v == nullptr || v->getType() == ASN_NULL)
      return false;
   wchar_t text[256];
   v->getValueAsString(text, std::size(text));
   wchar_t *end;
   *value = wcstod(text, &end);
   bool valid = (end != text) && (*end == 0);
   ovlog_debug_tag(DEBUG_TAG_WESTERSTRAND, 5, L"WesterstrandDriver::getGeoLocation(%ls): got %ls \"%ls\" (%ls number)", NodeName(node), what,
                   text, valid ? L"valid" : L"invalid");
   return valid;
}
} // namespace

const wchar_t *WesterstrandDriver::getName() const
{
   return L"WESTERSTRAND";
}

const wchar_t *WesterstrandDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int WesterstrandDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 25281};
   return IsUnderPrefix(oid, prefix) ? 254 : 0;
}

bool WesterstrandDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool WesterstrandDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return false;
   wcslcpy(hwInfo->vendor, L"Westerstrand", std::size(hwInfo->vendor));
   auto answer = Get(transport,
                     {L".1.3.6.1.4.1.25281.100.1.1.0", L".1.3.6.1.4.1.25281.100.1.2.0", L".1.3.6.1.4.1.25281.130.10.1.0",
                      L".1.3.6.1.4.1.25281.130.10.2.0"},
                     L"getHardwareInformation", node);
   if (answer == nullptr)
      return false;
   if (TextOf(*answer, {0, 2}, hwInfo->productName, std::size(hwInfo->productName)))
      ovlog_debug_tag(DEBUG_TAG_WESTERSTRAND, 5, L"WesterstrandDriver::getHardwareInformation(%ls): retrieved product name \"%ls\"",
                      NodeName(node), hwInfo->productName);
   if (TextOf(*answer, {1, 3}, hwInfo->productVersion, std::size(hwInfo->productVersion)))
      ovlog_debug_tag(DEBUG_TAG_WESTERSTRAND, 5, L"WesterstrandDriver::getHardwareInformation(%ls): retrieved product version \"%ls\"",
                      NodeName(node), hwInfo->productVersion);
   return true;
}

GeoLocation WesterstrandDriver::getGeoLocation(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return GeoLocation();
   auto answer = Get(transport, {L".1.3.6.1.4.1.25281.130.10.8.5.0", L".1.3.6.1.4.1.25281.130.10.8.6.0"}, L"getGeoLocation", node);
   if (answer == nullptr)
      return GeoLocation();
   double latitude = 0, longitude = 0;
   bool latitudeValid = Coordinate(*answer, 0, L"latitude", node, &latitude);
   bool longitudeValid = Coordinate(*answer, 1, L"longitude", node, &longitude);
   return (latitudeValid && longitudeValid) ? GeoLocation(2, latitude, longitude, 0, 0) : GeoLocation();
}
