// Hirschmann port names: classic firmware names a port
// "chassis/module/port", HiOS "module/port"; every part a whole number.
#include "hirschmann.h"

#include <ndd-oid.h>

#include <cwchar>
#include <string>
#include <vector>

namespace
{
// The parts of text between "/", each a whole signed decimal number, or
// false. At most maxParts are read; the last takes the rest.
bool NumbersBetweenSlashes(const wchar_t *text, size_t maxParts, std::vector<long> *numbers)
{
   numbers->clear();
   std::wstring rest(text);
   while (true)
   {
      size_t slash = (numbers->size() + 1 < maxParts) ? rest.find(L'/') : std::wstring::npos;
      std::wstring part = rest.substr(0, slash);
      wchar_t *end;
      long number = wcstol(part.c_str(), &end, 10);
      if (part.empty() || *end != 0)
         return false;
      numbers->push_back(number);
      if (slash == std::wstring::npos)
         return true;
      rest = rest.substr(slash + 1);
   }
}

// Marks as physical the Ethernet ports named by exactly `parts` numbers
// (chassis/module/port for three, module/port for two) and places them.
// Exactly: a further part would be taken into the last and fail.
InterfaceList *PlaceNumberedPorts(InterfaceList *interfaces, size_t parts)
{
   if (interfaces == nullptr)
      return nullptr;
   std::vector<long> numbers;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->type != 6 || !NumbersBetweenSlashes(iface->name, parts, &numbers) || numbers.size() != parts)
         continue;
      iface->isPhysicalPort = true;
      if (parts == 3)
         iface->location.chassis = static_cast<uint32_t>(numbers[0]);
      iface->location.module = static_cast<uint32_t>(numbers[parts - 2]);
      iface->location.port = static_cast<uint32_t>(numbers[parts - 1]);
   }
   return interfaces;
}

const wchar_t *const CLASSIC_HARDWARE[3] = {L".1.3.6.1.4.1.248.14.2.16.3.7.0", L".1.3.6.1.4.1.248.14.2.16.1.6.0",
                                            L".1.3.6.1.4.1.248.14.1.1.9.1.10.1"};
const wchar_t *const HIOS_HARDWARE[3] = {L".1.3.6.1.4.1.248.11.101.1.3.1.7.0", L".1.3.6.1.4.1.248.11.101.1.2.1.6.0",
                                         L".1.3.6.1.4.1.248.11.10.1.1.3.0"};
} // namespace

const wchar_t *HirschmannClassicDriver::getName() const
{
   return L"HIRSCHMANN-CLASSIC";
}

int HirschmannClassicDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 248, 14};
   return IsUnderPrefix(oid, prefix) ? 200 : 0;
}

bool HirschmannClassicDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   return readHardwareInformation(context, CLASSIC_HARDWARE, hwInfo);
}

InterfaceList *HirschmannClassicDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   return PlaceNumberedPorts(NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable), 3);
}

const wchar_t *HirschmannHiOSDriver::getName() const
{
   return L"HIRSCHMANN-HIOS";
}

int HirschmannHiOSDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 248, 11};
   return IsUnderPrefix(oid, prefix) ? 200 : 0;
}

bool HirschmannHiOSDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   return readHardwareInformation(context, HIOS_HARDWARE, hwInfo);
}

InterfaceList *HirschmannHiOSDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   return PlaceNumberedPorts(NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable), 2);
}
