// Arista EOS switches: the rating, front-panel ports placed by their
// "Ethernet<n>[/<n>[/<n>]]" names, fixed and modular switches told apart
// by those names, the layout and the EOS console.
#include "arista.h"

#include <ndd-interfaces.h>
#include <ndd-oid.h>
#include <ovlog.h>
#include <ovregex.h>
#include <ovversion.h>

#include <vector>

namespace
{
// The numbers of a port name, one to three of them; empty when it is no
// Ethernet port name.
std::vector<uint32_t> PortNumbers(const WideRegex &pattern, const wchar_t *name)
{
   std::vector<String> groups;
   std::vector<uint32_t> numbers;
   if (pattern.captureAll(name, 31, &groups) != RegexMatchResult::MATCH)
      return numbers;
   for (const String &group : groups)
   {
      if (group.isEmpty())
         break;
      numbers.push_back(DecimalNumber(group));
   }
   return numbers;
}

// A lane of a split port other than its first is no port of its own.
bool IsFirstLane(uint32_t lane)
{
   return lane == 0 || lane == 1;
}
} // namespace

const wchar_t *AristaEOSDriver::getName() const
{
   return L"ARISTA-EOS";
}

const wchar_t *AristaEOSDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

bool AristaEOSDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

int AristaEOSDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 30065, 1};
   return IsUnderPrefix(oid, prefix) ? 200 : 0;
}

InterfaceList *AristaEOSDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   static const WideRegex pattern(L"^Ethernet([0-9]+)(?:/([0-9]+))?(?:/([0-9]+))?$", false);
   if (!pattern.isValid())
   {
      ovlog_debug_tag(DEBUG_TAG_ARISTA, 5, L"AristaEOSDriver::getInterfaces: cannot compile port name regexp: %hs at offset %d",
                      pattern.compileError().c_str(), static_cast<int>(pattern.compileErrorOffset()));
      return interfaces;
   }
   // A fixed switch has at most 8 lanes behind one port; a chassis names
   // its ports slot/port, with lanes as a third number.
   bool modular = false;
   for (int i = 0; i < interfaces->size() && !modular; i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->type != 6)
         continue;
      std::vector<uint32_t> numbers = PortNumbers(pattern, iface->name);
      modular = (numbers.size() == 3) || (numbers.size() == 2 && numbers[1] > 8);
   }
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->type != 6)
         continue;
      std::vector<uint32_t> numbers = PortNumbers(pattern, iface->name);
      bool place = modular ? (numbers.size() == 2 || (numbers.size() == 3 && IsFirstLane(numbers[2])))
                           : (numbers.size() == 1 || (numbers.size() == 2 && IsFirstLane(numbers[1])));
      if (!place)
         continue;
      iface->isPhysicalPort = true;
      iface->location.module = modular ? numbers[0] : 1;
      iface->location.port = modular ? numbers[1] : numbers[0];
   }
   return interfaces;
}

void AristaEOSDriver::getModuleLayout(DeviceContext *context, NObject *node, DriverData *driverData, int module, NDD_MODULE_LAYOUT *layout)
{
   layout->rows = 2;
   layout->numberingScheme = 4;
}

void AristaEOSDriver::getSSHDriverHints(SSHDriverHints *hints) const
{
   hints->promptPattern = "^[\\w.-]+(\\([\\w/.-]+\\))?[>#]\\s*$";
   hints->enabledPromptPattern = "^[\\w.-]+(\\([\\w/.-]+\\))?#\\s*$";
   hints->enableCommand = "enable";
   hints->enablePromptPattern = "[Pp]assword:\\s*$";
   hints->paginationDisableCommand = "terminal length 0";
   hints->paginationPrompt = " --[Mm]ore-- ";
   hints->paginationContinue = " ";
   hints->exitCommand = "exit";
   hints->testCommand = "show version | include Arista";
   hints->testCommandOutput = "Arista";
   hints->errorPattern = "^%\\s*(Invalid input|Incomplete command|Ambiguous command|Error|Access denied)";
}
