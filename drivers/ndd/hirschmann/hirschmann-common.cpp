// What both Hirschmann firmware families share: the console dialect, the
// configuration backup through it and the hardware identity read.
#include "hirschmann.h"

#include <ndd-console.h>
#include <ndd-hardware-query.h>
#include <ovtext.h>
#include <ovversion.h>

#include <iterator>

const wchar_t *HirschmannDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

bool HirschmannDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

void HirschmannDriver::getSSHDriverHints(SSHDriverHints *hints) const
{
   hints->promptPattern = "^[\\w.-]+(\\([\\w/-]+\\))?[>#]\\s*$";
   hints->enabledPromptPattern = "^[\\w.-]+(\\([\\w/-]+\\))?#\\s*$";
   hints->enableCommand = "enable";
   hints->enablePromptPattern = "[Pp]assword:\\s*$";
   hints->paginationDisableCommand = "terminal datadump";
   hints->paginationPrompt = "--More--|Press any key";
   hints->paginationContinue = " ";
   hints->exitCommand = "exit";
   hints->testCommand = "show system";
   hints->testCommandOutput = "System";
   hints->commandTimeout = 30000;
   hints->connectTimeout = 15000;
}

bool HirschmannDriver::isConfigBackupSupported()
{
   return true;
}

bool HirschmannDriver::getRunningConfig(DeviceContext *context, ByteStream *output)
{
   return ReadCommandOutput(context, "show running-config", output);
}

bool HirschmannDriver::getStartupConfig(DeviceContext *context, ByteStream *output)
{
   return ReadCommandOutput(context, "show startup-config", output);
}

bool HirschmannDriver::readHardwareInformation(DeviceContext *context, const wchar_t *const objects[3], DeviceHardwareInfo *hwInfo)
{
   HardwareQuery query = {L"Hirschmann",
                          {{SNMP_ObjectId::parse(objects[0]), HardwareField::PRODUCT_NAME, 128},
                           {SNMP_ObjectId::parse(objects[1]), HardwareField::PRODUCT_VERSION, 16},
                           {SNMP_ObjectId::parse(objects[2]), HardwareField::SERIAL_NUMBER, 128}}};
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport != nullptr)
      ReadScalarHardwareInfo(transport, query, hwInfo);
   else
      wcslcpy(hwInfo->vendor, query.vendor, std::size(hwInfo->vendor));
   return true;
}
