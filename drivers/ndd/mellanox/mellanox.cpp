// Mellanox Onyx switches: the rating, ports placed by "Eth<module>/<port>"
// names (a split port by its first lane only) and the layout.
#include "mellanox.h"

#include <ndd-interfaces.h>
#include <ndd-oid.h>
#include <ovlog.h>
#include <ovregex.h>
#include <ovversion.h>

#include <vector>

const wchar_t *MellanoxOnyxDriver::getName() const
{
   return L"MELLANOX-ONYX";
}

const wchar_t *MellanoxOnyxDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

bool MellanoxOnyxDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

int MellanoxOnyxDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 33049};
   return IsUnderPrefix(oid, prefix) ? 200 : 0;
}

InterfaceList *MellanoxOnyxDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   static const WideRegex pattern(L"^Eth([0-9]+)/([0-9]+)(?:/([0-9]+))?$", false);
   if (!pattern.isValid())
   {
      ovlog_debug_tag(DEBUG_TAG_MELLANOX, 5, L"MellanoxOnyxDriver::getInterfaces: cannot compile port name regexp: %hs at offset %d",
                      pattern.compileError().c_str(), static_cast<int>(pattern.compileErrorOffset()));
      return interfaces;
   }
   std::vector<String> groups;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->type != 6 || pattern.captureAll(iface->name, 31, &groups) != RegexMatchResult::MATCH || groups.size() < 2)
         continue;
      if (groups.size() > 2 && !groups[2].isEmpty() && DecimalNumber(groups[2]) > 1)
         continue;
      iface->isPhysicalPort = true;
      iface->location.module = DecimalNumber(groups[0]);
      iface->location.port = DecimalNumber(groups[1]);
   }
   return interfaces;
}

void MellanoxOnyxDriver::getModuleLayout(DeviceContext *context, NObject *node, DriverData *driverData, int module, NDD_MODULE_LAYOUT *layout)
{
   layout->rows = 2;
   layout->numberingScheme = 4;
}
