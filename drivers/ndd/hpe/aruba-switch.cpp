// Aruba switches and mobility controllers: recognised by their model name,
// described by three scalars, their console dialect and backup, and
// whether they control access points.
#include "hpe.h"

#include <ndd-console.h>
#include <ndd-hardware-query.h>
#include <ndd-oid.h>
#include <ovlog.h>
#include <ovsnmp-request.h>
#include <ovtext.h>
#include <ovversion.h>

#include <iterator>

const wchar_t *ArubaSwitchDriver::getName() const
{
   return L"ARUBA-SW";
}

const wchar_t *ArubaSwitchDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int ArubaSwitchDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 14823, 1, 1};
   return IsUnderPrefix(oid, prefix) ? 255 : 0;
}

bool ArubaSwitchDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   wchar_t model[257];
   if (transport == nullptr ||
       SnmpGetEx(transport, L"1.3.6.1.4.1.14823.2.2.1.2.1.3.0", nullptr, 0, model, sizeof(model), SG_STRING_RESULT) != SNMP_ERR_SUCCESS)
      return false;
   ovlog_debug_tag(DEBUG_TAG_ARUBASW, 5, L"ArubaSwitchDriver::isDeviceSupported(): model name = %ls", model);
   return true;
}

bool ArubaSwitchDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   static const HardwareQuery query = {L"HPE Aruba Networking",
                                       {{SNMP_ObjectId::parse(L"1.3.6.1.4.1.14823.2.2.1.2.1.3.0"), HardwareField::PRODUCT_NAME, 128},
                                        {SNMP_ObjectId::parse(L"1.3.6.1.4.1.14823.2.2.1.2.1.27.0"), HardwareField::PRODUCT_VERSION, 16},
                                        {SNMP_ObjectId::parse(L"1.3.6.1.4.1.14823.2.2.1.2.1.29.0"), HardwareField::SERIAL_NUMBER, 128}}};
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
   {
      wcslcpy(hwInfo->vendor, query.vendor, std::size(hwInfo->vendor));
      return true;
   }
   return ReadScalarHardwareInfo(transport, query, hwInfo);
}

bool ArubaSwitchDriver::isWirelessController(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   uint8_t value[256];
   return transport != nullptr &&
          SnmpGetEx(transport, L"1.3.6.1.4.1.14823.2.2.1.5.2.1.1.0", nullptr, 0, value, sizeof(value), SG_RAW_RESULT) == SNMP_ERR_SUCCESS;
}

void ArubaSwitchDriver::getSSHDriverHints(SSHDriverHints *hints) const
{
   hints->promptPattern = "^\\([\\w.-]+\\)\\s*(\\[[\\w/.-]+\\]\\s*)?[>#]\\s*$";
   hints->enabledPromptPattern = "^\\([\\w.-]+\\)\\s*(\\[[\\w/.-]+\\]\\s*)?#\\s*$";
   hints->enableCommand = "enable";
   hints->enablePromptPattern = "[Pp]assword:\\s*$";
   hints->paginationDisableCommand = "no paging";
   hints->paginationPrompt = "--More--";
   hints->paginationContinue = " ";
   hints->exitCommand = "exit";
   hints->testCommand = "show version";
   hints->testCommandOutput = "Aruba";
   hints->commandTimeout = 30000;
   hints->connectTimeout = 15000;
}

bool ArubaSwitchDriver::isConfigBackupSupported()
{
   return true;
}

bool ArubaSwitchDriver::getRunningConfig(DeviceContext *context, ByteStream *output)
{
   return ReadCommandOutput(context, "show running-config", output);
}
