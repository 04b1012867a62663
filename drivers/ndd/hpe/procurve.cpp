// ProCurve switches: modular chassis told by the model, ports numbered in
// slots of 24 there, the console dialect, and configuration backup (from
// the first ";" line on, past the banner) and restore over it.
#include "hpe.h"

#include <ndd-console.h>
#include <ndd-oid.h>
#include <ovsnmp-oid.h>
#include <ovsrv-nobject.h>
#include <ovversion.h>

#include <algorithm>
#include <iterator>

namespace
{
const wchar_t MODULAR_ATTRIBUTE[] = L".procurve.isModular";
const wchar_t SLOT_SIZE_ATTRIBUTE[] = L".procurve.slotSize";
const uint32_t DEFAULT_SLOT_SIZE = 24;
const uint32_t MODULAR_MODELS[] = {7, 9, 13, 14, 23, 27, 46, 47, 50, 51};
} // namespace

void ProCurvePortPlace(uint32_t ifIndex, bool modular, uint32_t slotSize, uint32_t *module, uint32_t *port)
{
   if (!modular)
   {
      *module = 1;
      *port = ifIndex;
      return;
   }
   uint32_t size = (slotSize != 0) ? slotSize : DEFAULT_SLOT_SIZE;
   uint32_t remainder = ifIndex % size;
   *module = (remainder != 0) ? ifIndex / size + 1 : ifIndex / size;
   *port = (remainder != 0) ? remainder : size;
}

const wchar_t *ProCurveDriver::getName() const
{
   return L"PROCURVE";
}

const wchar_t *ProCurveDriver::getVersion() const
{
   return ORVANE_BUILD_TAG;
}

int ProCurveDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 11, 2, 3, 7, 11};
   return IsUnderPrefix(oid, prefix) ? 127 : 0;
}

bool ProCurveDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

void ProCurveDriver::analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData)
{
   if (oid.length() < 12 || std::find(std::begin(MODULAR_MODELS), std::end(MODULAR_MODELS), oid.getElement(11)) == std::end(MODULAR_MODELS))
      return;
   node->setCustomAttribute(MODULAR_ATTRIBUTE, SharedString(L"1"), 0, StateChange::IGNORE);
   node->setCustomAttribute(SLOT_SIZE_ATTRIBUTE, SharedString(L"24"), 0, StateChange::IGNORE);
}

InterfaceList *ProCurveDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   bool modular = node->getCustomAttributeAsBoolean(MODULAR_ATTRIBUTE, false);
   uint32_t slotSize = node->getCustomAttributeAsUInt32(SLOT_SIZE_ATTRIBUTE, DEFAULT_SLOT_SIZE);
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->type != 6)
         continue;
      iface->isPhysicalPort = true;
      ProCurvePortPlace(iface->index, modular, slotSize, &iface->location.module, &iface->location.port);
   }
   return interfaces;
}

void ProCurveDriver::getSSHDriverHints(SSHDriverHints *hints) const
{
   hints->promptPattern = "^[\\w.-]+(\\([\\w-]+\\))?[>#]\\s*$";
   hints->enabledPromptPattern = "^[\\w.-]+(\\([\\w-]+\\))?#\\s*$";
   hints->enableCommand = "enable";
   hints->enablePromptPattern = "[Pp]assword:\\s*$";
   hints->paginationDisableCommand = "no page";
   hints->paginationPrompt = "-- MORE --|--More--";
   hints->paginationContinue = " ";
   hints->exitCommand = "exit";
   hints->testCommand = "show system";
   hints->testCommandOutput = "System";
   hints->errorPattern = "^(Invalid input|Incomplete input|Ambiguous input|Unable to|Error)";
   hints->commandTimeout = 30000;
   hints->connectTimeout = 15000;
}

bool ProCurveDriver::isConfigBackupSupported()
{
   return true;
}

bool ProCurveDriver::getRunningConfig(DeviceContext *context, ByteStream *output)
{
   return ReadListingFrom(context, "show running-config", ';', output);
}

bool ProCurveDriver::getStartupConfig(DeviceContext *context, ByteStream *output)
{
   return ReadListingFrom(context, "show config", ';', output);
}

bool ProCurveDriver::isConfigRestoreSupported()
{
   return true;
}

bool ProCurveDriver::restoreConfig(DeviceContext *context, const ByteStream &config, StringBuffer *error,
                                   const std::function<void(int, int)> &progress)
{
   return RestoreInConfigurationMode(context, config, error, progress, ';', "configure");
}
