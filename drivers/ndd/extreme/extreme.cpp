// Extreme switches: the rating, ports placed by their "slot:port" names,
// the layout, LLDP port names as interface names, and the ExtremeXOS
// console (no privilege escalation there).
#include "extreme.h"

#include <ndd-oid.h>
#include <ovtext.h>
#include <ovversion.h>

#include <cwchar>
#include <iterator>

namespace
{
// A whole decimal number above 0, or 0.
uint32_t PositiveNumber(const wchar_t *text)
{
   if (*text < L'0' || *text > L'9')
      return 0;
   wchar_t *end;
   unsigned long number = wcstoul(text, &end, 10);
   return (*end == 0 && number <= UINT32_MAX) ? static_cast<uint32_t>(number) : 0;
}
} // namespace

const wchar_t *ExtremeDriver::getName() const
{
   return L"EXTREME";
}

const wchar_t *ExtremeDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

bool ExtremeDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

int ExtremeDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 1916, 2};
   return IsUnderPrefix(oid, prefix) ? 255 : 0;
}

InterfaceList *ExtremeDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   for (int i = 0; interfaces != nullptr && i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      wchar_t name[64];
      wcslcpy(name, iface->name, std::size(name));
      wchar_t *colon = wcschr(name, L':');
      if (iface->type != 6 || colon == nullptr)
         continue;
      *colon = 0;
      uint32_t module = PositiveNumber(name), port = PositiveNumber(colon + 1);
      if (module == 0 || port == 0)
         continue;
      iface->isPhysicalPort = true;
      iface->location.module = module;
      iface->location.port = port;
   }
   return interfaces;
}

int ExtremeDriver::getModulesOrientation(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return 0;
}

void ExtremeDriver::getModuleLayout(DeviceContext *context, NObject *node, DriverData *driverData, int module, NDD_MODULE_LAYOUT *layout)
{
   layout->rows = 2;
   layout->numberingScheme = 4;
}

bool ExtremeDriver::lldpNameToInterfaceId(DeviceContext *context, NObject *node, DriverData *driverData, const wchar_t *lldpName,
                                          InterfaceId *id)
{
   // Stand-alone switches report LLDP ports without the slot their
   // interface names carry.
   wchar_t name[192];
   swprintf(name, std::size(name), L"1:%.189ls", lldpName);
   *id = InterfaceId::byName(name);
   return true;
}

void ExtremeDriver::getSSHDriverHints(SSHDriverHints *hints) const
{
   hints->promptPattern = "^\\*?\\s*[\\w.-]+(\\.[0-9]+)?\\s*[#>]\\s*$";
   hints->enabledPromptPattern = nullptr;
   hints->enableCommand = nullptr;
   hints->enablePromptPattern = nullptr;
   hints->paginationDisableCommand = "disable clipaging";
   hints->paginationPrompt = "Press <SPACE> to continue or <Q> to quit:|press <SPACE> to continue";
   hints->paginationContinue = " ";
   hints->exitCommand = "exit";
   hints->testCommand = "show version | include ExtremeXOS";
   hints->testCommandOutput = "ExtremeXOS";
   hints->commandTimeout = 30000;
   hints->connectTimeout = 15000;
}
