// Dell PowerConnect switches: ports numbered in slots of 52, the console
// dialect and configuration backup.
#include "dell.h"

#include <ndd-console.h>
#include <ndd-oid.h>
#include <ovsrv-nobject.h>
#include <ovtext.h>
#include <ovversion.h>

#include <iterator>

namespace
{
const wchar_t SLOT_SIZE_ATTRIBUTE[] = L".powerConnect.slotSize";
const uint32_t DEFAULT_SLOT_SIZE = 52;
} // namespace

const wchar_t *PowerConnectDriver::getName() const
{
   return L"DELL-PWC";
}

const wchar_t *PowerConnectDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int PowerConnectDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 674, 10895};
   return IsUnderPrefix(oid, prefix) ? 127 : 0;
}

bool PowerConnectDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

void PowerConnectDriver::analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData)
{
   node->setCustomAttribute(SLOT_SIZE_ATTRIBUTE, SharedString(L"52"), 0, StateChange::IGNORE);
}

bool PowerConnectDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   wcslcpy(hwInfo->vendor, L"Dell", std::size(hwInfo->vendor));
   return true;
}

InterfaceList *PowerConnectDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   uint32_t slotSize = node->getCustomAttributeAsUInt32(SLOT_SIZE_ATTRIBUTE, DEFAULT_SLOT_SIZE);
   if (slotSize == 0)
      slotSize = DEFAULT_SLOT_SIZE;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->type != 6)
         continue;
      iface->isPhysicalPort = true;
      iface->location.module = iface->index / slotSize + 1;
      iface->location.port = iface->index % slotSize;
   }
   return interfaces;
}

void PowerConnectDriver::getSSHDriverHints(SSHDriverHints *hints) const
{
   hints->promptPattern = "^[\\w.-]+#\\s*$";
   hints->enabledPromptPattern = "^[\\w.-]+#\\s*$";
   hints->enableCommand = nullptr;
   hints->paginationDisableCommand = nullptr;
   hints->paginationPrompt = "More:.*Quit:";
   hints->paginationContinue = " ";
   hints->exitCommand = "exit";
   hints->commandTimeout = 30000;
   hints->connectTimeout = 15000;
}

bool PowerConnectDriver::isConfigBackupSupported()
{
   return true;
}

bool PowerConnectDriver::getRunningConfig(DeviceContext *context, ByteStream *output)
{
   return ReadCommandOutput(context, "show running-config", output);
}

bool PowerConnectDriver::getStartupConfig(DeviceContext *context, ByteStream *output)
{
   return ReadCommandOutput(context, "show startup-config", output);
}
