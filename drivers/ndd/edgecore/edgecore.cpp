// Edgecore enterprise switches: the rating, the device check against the
// product's own table, the product number learned at analysis, hardware
// identity and ports placed by "Ethernet Port on unit <u>, port <p>".
#include "edgecore.h"

#include <ndd-hardware-query.h>
#include <ndd-interfaces.h>
#include <ndd-oid.h>
#include <ovlog.h>
#include <ovregex.h>
#include <ovsnmp-request.h>
#include <ovversion.h>

#include <algorithm>
#include <vector>

namespace
{
// The product's subtree: the first ten elements of its object id.
const size_t PRODUCT_PREFIX_LENGTH = 10;

SNMP_ObjectId ProductObject(uint32_t productId, std::initializer_list<uint32_t> rest)
{
   SNMP_ObjectId oid{1, 3, 6, 1, 4, 1, 259, 10, 1, productId};
   for (uint32_t element : rest)
      oid.extend(element);
   return oid;
}
} // namespace

const wchar_t *EdgecoreEnterpriseSwitchDriver::getName() const
{
   return L"EDGECORE-ESW";
}

const wchar_t *EdgecoreEnterpriseSwitchDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int EdgecoreEnterpriseSwitchDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 259, 10, 1};
   return IsUnderPrefix(oid, prefix) ? 200 : 0;
}

bool EdgecoreEnterpriseSwitchDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return false;
   SNMP_ObjectId probe(oid.value(), std::min(oid.length(), PRODUCT_PREFIX_LENGTH));
   for (uint32_t element : {1, 1, 5, 1, 0})
      probe.extend(element);
   uint8_t buffer[256];
   return SnmpGetEx(transport, nullptr, probe.value(), probe.length(), buffer, sizeof(buffer), 0) == SNMP_ERR_SUCCESS;
}

void EdgecoreEnterpriseSwitchDriver::analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData)
{
   if (*driverData == nullptr)
      *driverData = new ESWDriverData((oid.length() >= PRODUCT_PREFIX_LENGTH) ? oid.getElement(9) : 0);
}

bool EdgecoreEnterpriseSwitchDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData,
                                                            DeviceHardwareInfo *hwInfo)
{
   auto data = dynamic_cast<ESWDriverData *>(driverData);
   SNMP_Transport *transport = context->getSNMPTransport();
   if (data == nullptr || transport == nullptr)
      return false;
   uint32_t p = data->productId;
   HardwareQuery query = {L"Edgecore",
                          {{ProductObject(p, {1, 1, 5, 3, 0}), HardwareField::PRODUCT_NAME, 128},
                           {ProductObject(p, {1, 1, 5, 1, 0}), HardwareField::PRODUCT_CODE, 32},
                           {ProductObject(p, {1, 1, 5, 4, 0}), HardwareField::PRODUCT_VERSION, 16},
                           {ProductObject(p, {1, 1, 3, 1, 10, 1}), HardwareField::SERIAL_NUMBER, 128}}};
   return ReadScalarHardwareInfo(transport, query, hwInfo);
}

InterfaceList *EdgecoreEnterpriseSwitchDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   static const WideRegex pattern(L"Ethernet Port on unit ([0-9]+), port ([0-9]+)$", true);
   if (!pattern.isValid())
   {
      ovlog_debug_tag(DEBUG_TAG_EDGECORE, 5, L"EdgecoreEnterpriseSwitchDriver::getInterfaces: cannot compile base regexp: %hs at offset %d",
                      pattern.compileError().c_str(), static_cast<int>(pattern.compileErrorOffset()));
      return interfaces;
   }
   std::vector<String> groups;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->type != 6 || pattern.captureAll(iface->description, 31, &groups) != RegexMatchResult::MATCH || groups.size() < 2)
         continue;
      iface->isPhysicalPort = true;
      iface->location.chassis = DecimalNumber(groups[0]);
      iface->location.port = DecimalNumber(groups[1]);
   }
   return interfaces;
}
