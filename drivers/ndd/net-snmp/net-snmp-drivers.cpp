// The two classes' identities: any Net-SNMP agent, and Teltonika routers,
// which answer their vendor MIB and describe their hardware through it.
#include "net-snmp.h"

#include <ndd-hardware-query.h>
#include <ndd-oid.h>
#include <ovlog.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-request.h>
#include <ovsrv-nobject.h>
#include <ovversion.h>

#include <iterator>

const wchar_t *NetSnmpDriver::getName() const
{
   return L"NET-SNMP";
}

const wchar_t *NetSnmpDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int NetSnmpDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 8072, 3, 2};
   return IsUnderPrefix(oid, prefix) ? 250 : 0;
}

bool NetSnmpDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

const wchar_t *TeltonikaDriver::getName() const
{
   return L"TELTONIKA";
}

const wchar_t *TeltonikaDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int TeltonikaDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t id[] = {1, 3, 6, 1, 4, 1, 8072, 3, 2, 10};
   return (oid.length() == std::size(id) && oid.compare(id, std::size(id)) == 0) ? 254 : 0;
}

bool TeltonikaDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   uint8_t buffer[256];
   SNMP_Transport *transport = context->getSNMPTransport();
   return transport != nullptr &&
          SnmpGetEx(transport, L".1.3.6.1.4.1.48690.1.1.0", nullptr, 0, buffer, sizeof(buffer), SG_RAW_RESULT) == SNMP_ERR_SUCCESS;
}

bool TeltonikaDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   static const HardwareQuery query = {L"Teltonika",
                                       {{SNMP_ObjectId::parse(L".1.3.6.1.4.1.48690.1.2.0"), HardwareField::PRODUCT_NAME, 128},
                                        {SNMP_ObjectId::parse(L".1.3.6.1.4.1.48690.1.3.0"), HardwareField::PRODUCT_CODE, 32},
                                        {SNMP_ObjectId::parse(L".1.3.6.1.4.1.48690.1.6.0"), HardwareField::PRODUCT_VERSION, 16},
                                        {SNMP_ObjectId::parse(L".1.3.6.1.4.1.48690.1.1.0"), HardwareField::SERIAL_NUMBER, 128}},
                                       false};
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return false;
   uint32_t rc;
   const wchar_t *nodeName = (node != nullptr) ? node->getName() : L"";
   if (!ReadScalarHardwareInfo(transport, query, hwInfo, &rc))
   {
      ovlog_debug_tag(DEBUG_TAG_TELTONIKA, 5, L"TeltonikaDriver::getHardwareInformation(%ls): SNMP failure (%ls)", nodeName,
                      SnmpGetErrorText(rc));
      return false;
   }
   struct Field
   {
      const wchar_t *what;
      const wchar_t *text;
   } fields[] = {{L"product name", hwInfo->productName},
                 {L"product code", hwInfo->productCode},
                 {L"product version", hwInfo->productVersion},
                 {L"product serial number", hwInfo->serialNumber}};
   for (const Field &field : fields)
   {
      if (field.text[0] != 0)
         ovlog_debug_tag(DEBUG_TAG_TELTONIKA, 5, L"TeltonikaDriver::getHardwareInformation(%ls): retrieved %ls \"%ls\"", nodeName, field.what,
                         field.text);
   }
   return true;
}
