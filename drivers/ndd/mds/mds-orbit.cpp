// MDS Orbit radios: identity and the active firmware image's version, the
// GPS position when the receiver has a fix, and which radio modules serve
// as access points.
#include "mds.h"

#include <ndd-oid.h>
#include <ndd-snmp-get.h>
#include <ndd-snmp-walk.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>
#include <ovtext.h>
#include <ovversion.h>

#include <cwchar>
#include <iterator>

namespace
{
const SNMP_Variable *Typed(const SNMP_PDU &answer, size_t position, uint32_t type)
{
   const SNMP_Variable *v = answer.getVariable(position);
   return (v != nullptr && v->getType() == type) ? v : nullptr;
}

double Coordinate(const SNMP_PDU &answer, size_t position)
{
   const SNMP_Variable *v = Typed(answer, position, ASN_OCTET_STRING);
   if (v == nullptr)
      return 0;
   wchar_t text[257];
   v->getValueAsString(text, std::size(text));
   return wcstod(text, nullptr);
}
} // namespace

const wchar_t *MdsOrbitDriver::getName() const
{
   return L"MDS-ORBIT";
}

const wchar_t *MdsOrbitDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int MdsOrbitDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 4130, 10};
   return IsUnderPrefix(oid, prefix) ? 255 : 0;
}

bool MdsOrbitDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool MdsOrbitDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   wcslcpy(hwInfo->vendor, L"GE MDS", std::size(hwInfo->vendor));
   wcslcpy(hwInfo->productName, L"Orbit", std::size(hwInfo->productName));
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return true;
   std::vector<SNMP_ObjectId> objects;
   for (const wchar_t *oid : {L"1.3.6.1.4.1.4130.10.1.1.1.2.2.0", L"1.3.6.1.4.1.4130.10.1.1.1.2.3.0", L"1.3.6.1.4.1.4130.10.1.1.1.2.7.1.3.1",
                              L"1.3.6.1.4.1.4130.10.1.1.1.2.7.1.2.1", L"1.3.6.1.4.1.4130.10.1.1.1.2.7.1.2.2"})
      objects.push_back(SNMP_ObjectId::parse(oid));
   std::unique_ptr<SNMP_PDU> answer = SnmpGetAnswer(transport, objects);
   if (answer == nullptr)
      return true;
   if (const SNMP_Variable *serial = Typed(*answer, 0, ASN_GAUGE32))
      swprintf(hwInfo->serialNumber, std::size(hwInfo->serialNumber), L"%u", serial->getValueAsUInt());
   if (const SNMP_Variable *code = Typed(*answer, 1, ASN_OCTET_STRING))
      wcslcpy(hwInfo->productCode, code->getValueAsString().cstr(), std::size(hwInfo->productCode));
   const SNMP_Variable *activeImage = answer->getVariable(2);
   int32_t image = (activeImage != nullptr) ? activeImage->getValueAsInt() : 0;
   if (image == 1 || image == 2)
   {
      if (const SNMP_Variable *version = Typed(*answer, static_cast<size_t>(2 + image), ASN_OCTET_STRING))
         wcslcpy(hwInfo->productVersion, version->getValueAsString().cstr(), std::size(hwInfo->productVersion));
   }
   return true;
}

GeoLocation MdsOrbitDriver::getGeoLocation(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return GeoLocation();
   std::vector<SNMP_ObjectId> objects;
   for (const wchar_t *oid : {L"1.3.6.1.4.1.4130.10.3.12.1.2.3.0", L"1.3.6.1.4.1.4130.10.3.12.1.2.4.0", L"1.3.6.1.4.1.4130.10.3.12.1.2.9.0"})
      objects.push_back(SNMP_ObjectId::parse(oid));
   std::unique_ptr<SNMP_PDU> answer = SnmpGetAnswer(transport, objects);
   if (answer == nullptr)
      return GeoLocation();
   const SNMP_Variable *fix = answer->getVariable(2);
   if (fix == nullptr || fix->isException() || fix->getValueAsUInt() == 0)
      return GeoLocation();
   double latitude = Coordinate(*answer, 0), longitude = Coordinate(*answer, 1);
   if (latitude == 0 && longitude == 0)
      return GeoLocation();
   return GeoLocation(2, latitude, longitude, 0, time(nullptr));
}

bool MdsOrbitDriver::isWirelessAccessPoint(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return false;
   bool accessPoint = false;
   if (SnmpWalk(transport, {1, 3, 6, 1, 4, 1, 4130, 10, 2, 5, 1, 2, 1, 1, 3}, [&accessPoint](SNMP_Variable *v) {
          if (v->getValueAsInt() == 1)
             accessPoint = true;
          return static_cast<uint32_t>(SNMP_ERR_SUCCESS);
       }) != SNMP_ERR_SUCCESS)
      return false;
   static const uint32_t moduleTable[] = {1, 3, 6, 1, 4, 1, 4130, 10, 2, 2, 1, 2, 2, 1, 1};
   return accessPoint || SnmpWalkCount(transport, moduleTable, std::size(moduleTable)) > 0;
}
