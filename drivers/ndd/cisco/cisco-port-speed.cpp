// Interface maximum speeds of IOS-style devices, told by the prefix of the
// port's name.
#include "cisco.h"

#include <cwctype>

namespace
{
struct SpeedPrefix
{
   const wchar_t *prefix;
   uint64_t speed;
};

// Tried in this order: the first prefix that matches wins.
const SpeedPrefix SPEED_PREFIXES[] = {
    {L"FA", 100000000ULL},   {L"GI", 1000000000ULL},   {L"TE", 10000000000ULL}, {L"TWE", 25000000000ULL},
    {L"FO", 40000000000ULL}, {L"HU", 100000000000ULL}, {L"SE", 2048000ULL},     {L"ATM", 155000000ULL},
};

bool StartsWithCaseless(const wchar_t *name, const wchar_t *upperPrefix)
{
   for (; *upperPrefix != 0; name++, upperPrefix++)
   {
      if (static_cast<wchar_t>(towupper(*name)) != *upperPrefix)
         return false;
   }
   return true;
}

uint64_t MaxSpeedOfName(const wchar_t *name)
{
   for (const SpeedPrefix &p : SPEED_PREFIXES)
   {
      if (StartsWithCaseless(name, p.prefix))
         return p.speed;
   }
   return 0;
}
} // namespace

InterfaceList *CiscoDeviceDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      iface->maxSpeed = MaxSpeedOfName(iface->name);
   }
   return interfaces;
}
