// QTECH switches: the rating over four families, hardware identity, and
// ports placed by their names (single units, stacks, management ports).
#include "qtech.h"

#include <ndd-hardware-query.h>
#include <ndd-interfaces.h>
#include <ndd-oid.h>
#include <ovlog.h>
#include <ovregex.h>
#include <ovsrv-nobject.h>
#include <ovversion.h>

#include <cwchar>
#include <vector>

namespace
{
bool Captured(const WideRegex &pattern, const wchar_t *name, size_t groupCount, std::vector<String> *groups)
{
   return pattern.captureAll(name, 31, groups) == RegexMatchResult::MATCH && groups->size() >= groupCount;
}

void PlacePort(InterfaceInfo *iface, uint32_t chassis, uint32_t module, uint32_t port)
{
   iface->isPhysicalPort = true;
   iface->location.chassis = chassis;
   iface->location.module = module;
   iface->location.port = port;
}
} // namespace

const wchar_t *QtechSWDriver::getName() const
{
   return L"QTECH-SW";
}

const wchar_t *QtechSWDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int QtechSWDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t families[][10] = {{1, 3, 6, 1, 4, 1, 27514, 1, 1, 1},
                                           {1, 3, 6, 1, 4, 1, 27514, 1, 1, 2},
                                           {1, 3, 6, 1, 4, 1, 27514, 1, 1, 10},
                                           {1, 3, 6, 1, 4, 1, 30019, 1, 1, 10}};
   for (const auto &family : families)
   {
      if (IsUnderPrefix(oid, family))
         return 127;
   }
   return 0;
}

bool QtechSWDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool QtechSWDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   static const HardwareQuery query = {
       L"Qtech",
       {{SNMP_ObjectId::parse(L".1.3.6.1.4.1.27514.100.1.2.0"), HardwareField::PRODUCT_CODE, 32},
        {SNMP_ObjectId::parse(L".1.3.6.1.2.1.1.1.0"), HardwareField::PRODUCT_NAME, 128, HardwareTextConversion::SECOND_WORD, L"QTECH Switch"},
        {SNMP_ObjectId::parse(L".1.3.6.1.4.1.27514.100.1.3.0"), HardwareField::PRODUCT_VERSION, 16},
        {SNMP_ObjectId::parse(L".1.3.6.1.4.1.27514.100.1.101.0"), HardwareField::SERIAL_NUMBER, 128}}};
   SNMP_Transport *transport = context->getSNMPTransport();
   return transport != nullptr && ReadScalarHardwareInfo(transport, query, hwInfo);
}

InterfaceList *QtechSWDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, true);
   if (interfaces == nullptr)
      return nullptr;
   static const WideRegex base(L"^(Ethernet|Gi|Te|Fo|TF)([0-9]+)/([0-9]+)$", true);
   static const WideRegex stack(L"^(Ethernet|Gi|Te|Fo|TF)([0-9]+)/([0-9]+)/([0-9]+)$", true);
   static const WideRegex management(L"^Mg([0-9]+)/0$", true);
   for (const auto &[pattern, what] : {std::pair{&base, "base"}, {&stack, "stack"}, {&management, "management"}})
   {
      if (!pattern->isValid())
      {
         ovlog_debug_tag(DEBUG_TAG_QTECH, 5, L"QtechSWDriver::getInterfaces: cannot compile %hs regexp: %hs at offset %d", what,
                         pattern->compileError().c_str(), static_cast<int>(pattern->compileErrorOffset()));
         return interfaces;
      }
   }
   std::vector<String> groups;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      ovlog_debug_tag(DEBUG_TAG_QTECH, 6, L"QtechSWDriver::getInterfaces(%ls [%u]): ifName=%ls ifDescr=%ls ifIndex=%u",
                      (node != nullptr) ? node->getName() : L"", (node != nullptr) ? node->getId() : 0, iface->name, iface->description,
                      iface->index);
      if (wcsncmp(iface->name, L"Mg0", 3) == 0)
         PlacePort(iface, 1, iface->location.module, 0);
      else if (Captured(base, iface->name, 3, &groups))
         PlacePort(iface, 1, DecimalNumber(groups[1]), DecimalNumber(groups[2]));
      else if (Captured(stack, iface->name, 4, &groups))
         PlacePort(iface, DecimalNumber(groups[1]), DecimalNumber(groups[2]), DecimalNumber(groups[3]));
      else if (Captured(management, iface->name, 1, &groups))
         PlacePort(iface, DecimalNumber(groups[0]), iface->location.module, 0);
   }
   return interfaces;
}
