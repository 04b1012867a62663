// BDCOM switches: the rating, hardware identity and ports placed by name.
#include "bdcom.h"

#include <ndd-hardware-query.h>
#include <ndd-interfaces.h>
#include <ndd-oid.h>
#include <ovlog.h>
#include <ovregex.h>
#include <ovversion.h>

#include <vector>

const wchar_t *BdcomDriver::getName() const
{
   return L"BDCOM";
}

const wchar_t *BdcomDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int BdcomDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 3320, 1};
   return IsUnderPrefix(oid, prefix) ? 127 : 0;
}

bool BdcomDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool BdcomDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   static const HardwareQuery query = {L"BDCOM",
                                       {{SNMP_ObjectId::parse(L".1.3.6.1.4.1.3320.9.225.1.7.0"), HardwareField::PRODUCT_CODE, 32},
                                        {SNMP_ObjectId::parse(L".1.3.6.1.2.1.1.1.0"), HardwareField::PRODUCT_NAME, 128},
                                        {SNMP_ObjectId::parse(L".1.3.6.1.4.1.3320.9.225.1.8.0"), HardwareField::PRODUCT_VERSION, 16},
                                        {SNMP_ObjectId::parse(L".1.3.6.1.4.1.3320.9.225.1.2.0"), HardwareField::SERIAL_NUMBER, 32}}};
   SNMP_Transport *transport = context->getSNMPTransport();
   return transport != nullptr && ReadScalarHardwareInfo(transport, query, hwInfo);
}

InterfaceList *BdcomDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, true);
   if (interfaces == nullptr)
      return nullptr;
   static const WideRegex base(L"^(fastethernet|fa|gigaethernet|gi)[ ]*([0-9]+)/([0-9]+)$", true);
   static const WideRegex stack(L"^(fastethernet|fa|gigaethernet|gi)[ ]*([0-9]+)/([0-9]+)/([0-9]+)$", true);
   for (const auto &[pattern, what] : {std::pair{&base, "base"}, {&stack, "stack"}})
   {
      if (!pattern->isValid())
      {
         ovlog_debug_tag(DEBUG_TAG_BDCOM, 5, L"BdcomDriver::getInterfaces: cannot compile %hs regexp: %hs at offset %d", what,
                         pattern->compileError().c_str(), static_cast<int>(pattern->compileErrorOffset()));
         return interfaces;
      }
   }
   std::vector<String> groups;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (base.captureAll(iface->name, 31, &groups) == RegexMatchResult::MATCH && groups.size() >= 3)
      {
         iface->isPhysicalPort = true;
         iface->location.chassis = 1;
         iface->location.module = DecimalNumber(groups[1]);
         iface->location.port = DecimalNumber(groups[2]);
      }
      else if (stack.captureAll(iface->name, 31, &groups) == RegexMatchResult::MATCH && groups.size() >= 4)
      {
         iface->isPhysicalPort = true;
         iface->location.chassis = DecimalNumber(groups[1]);
         iface->location.module = DecimalNumber(groups[2]);
         iface->location.port = DecimalNumber(groups[3]);
      }
   }
   return interfaces;
}
