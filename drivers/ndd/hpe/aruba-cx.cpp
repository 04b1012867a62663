// Aruba CX switches: front-panel ports named member/slot/port, their
// console dialect, and configuration backup and restore over it.
#include "hpe.h"

#include <ndd-console.h>
#include <ndd-oid.h>
#include <ndd-interfaces.h>
#include <ovlog.h>
#include <ovregex.h>
#include <ovversion.h>

#include <cstdlib>
#include <vector>

namespace
{
const WideRegex &PortNamePattern()
{
   static const WideRegex pattern(L"^([0-9]+)/([0-9]+)/([0-9]+)$", false);
   return pattern;
}
} // namespace

const wchar_t *ArubaCXDriver::getName() const
{
   return L"ARUBA-CX";
}

const wchar_t *ArubaCXDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int ArubaCXDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 47196, 4, 1, 1};
   return IsUnderPrefix(oid, prefix) ? 255 : 0;
}

InterfaceList *ArubaCXDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   const WideRegex &pattern = PortNamePattern();
   if (!pattern.isValid())
   {
      ovlog_debug_tag(DEBUG_TAG_AOSCX, 5, L"ArubaCXDriver::getInterfaces: cannot compile port name regexp: %hs at offset %d",
                      pattern.compileError().c_str(), static_cast<int>(pattern.compileErrorOffset()));
      return interfaces;
   }
   std::vector<String> groups;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->type != 6 || pattern.captureAll(iface->name, 31, &groups) != RegexMatchResult::MATCH || groups.size() < 3)
         continue;
      iface->isPhysicalPort = true;
      iface->location.chassis = DecimalNumber(groups[0]);
      iface->location.module = DecimalNumber(groups[1]);
      iface->location.port = DecimalNumber(groups[2]);
   }
   return interfaces;
}

void ArubaCXDriver::getSSHDriverHints(SSHDriverHints *hints) const
{
   hints->promptPattern = "^[\\w.-]+(\\([\\w/.-]+\\))?[>#]\\s*$";
   hints->enabledPromptPattern = "^[\\w.-]+(\\([\\w/.-]+\\))?#\\s*$";
   hints->enableCommand = nullptr;
   hints->paginationDisableCommand = "no page";
   hints->paginationPrompt = "-- MORE --";
   hints->paginationContinue = " ";
   hints->exitCommand = "exit";
   hints->testCommand = "show version";
   hints->testCommandOutput = "ArubaOS-CX";
   hints->errorPattern = "^(Invalid input|Incomplete input|Ambiguous input|Unknown command|Command failed|Error)";
   hints->commandTimeout = 30000;
   hints->connectTimeout = 15000;
}

bool ArubaCXDriver::isConfigBackupSupported()
{
   return true;
}

bool ArubaCXDriver::getRunningConfig(DeviceContext *context, ByteStream *output)
{
   return ReadCommandOutput(context, "show running-config", output);
}

bool ArubaCXDriver::getStartupConfig(DeviceContext *context, ByteStream *output)
{
   return ReadCommandOutput(context, "show startup-config", output);
}

bool ArubaCXDriver::isConfigRestoreSupported()
{
   return true;
}

bool ArubaCXDriver::restoreConfig(DeviceContext *context, const ByteStream &config, StringBuffer *error,
                                  const std::function<void(int, int)> &progress)
{
   return RestoreInConfigurationMode(context, config, error, progress);
}
