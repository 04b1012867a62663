// Dell OS10 switches: ports named ethernet<chassis>/<module>/<port>, the
// console dialect, and configuration backup and restore over it.
#include "dell.h"

#include <ndd-console.h>
#include <ndd-oid.h>
#include <ovlog.h>
#include <ovregex.h>
#include <ovversion.h>

const wchar_t *DellOS10Driver::getName() const
{
   return L"DELL-OS10";
}

const wchar_t *DellOS10Driver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int DellOS10Driver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 674, 11000, 5000, 100, 2};
   return IsUnderPrefix(oid, prefix) ? 255 : 0;
}

InterfaceList *DellOS10Driver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   static const WideRegex pattern(L"^ethernet\\s*([0-9]+)/([0-9]+)/([0-9]+)$", true);
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   if (!pattern.isValid())
   {
      ovlog_debug_tag(DEBUG_TAG_OS10, 5, L"DellOS10Driver::getInterfaces: cannot compile port name regexp: %hs at offset %d",
                      pattern.compileError().c_str(), static_cast<int>(pattern.compileErrorOffset()));
      return interfaces;
   }
   PlacePortsByName(interfaces, pattern, false);
   return interfaces;
}

void DellOS10Driver::getSSHDriverHints(SSHDriverHints *hints) const
{
   hints->promptPattern = "^[\\w.-]+(\\([\\w/:.-]+\\))?[>#]\\s*$";
   hints->enabledPromptPattern = "^[\\w.-]+(\\([\\w/:.-]+\\))?#\\s*$";
   hints->enableCommand = nullptr;
   hints->enablePromptPattern = nullptr;
   hints->paginationDisableCommand = "terminal length 0";
   hints->paginationPrompt = "--[Mm]ore--";
   hints->paginationContinue = " ";
   hints->exitCommand = "exit";
   hints->testCommand = "show version";
   hints->testCommandOutput = "OS10";
   hints->errorPattern = "^%\\s*Error";
   hints->commandTimeout = 30000;
   hints->connectTimeout = 15000;
}

bool DellOS10Driver::isConfigBackupSupported()
{
   return true;
}

bool DellOS10Driver::getRunningConfig(DeviceContext *context, ByteStream *output)
{
   return ReadCommandOutput(context, "show running-configuration", output);
}

bool DellOS10Driver::getStartupConfig(DeviceContext *context, ByteStream *output)
{
   return ReadCommandOutput(context, "show startup-configuration", output);
}

bool DellOS10Driver::isConfigRestoreSupported()
{
   return true;
}

bool DellOS10Driver::restoreConfig(DeviceContext *context, const ByteStream &config, StringBuffer *error,
                                   const std::function<void(int, int)> &progress)
{
   return RestoreInConfigurationMode(context, config, error, progress);
}
