// What every IOS-style Cisco driver shares that needs no table walk: its
// version, vendor and console dialect, the product prefix test, the
// sysDescr read, and the node's name for log lines.
#include "cisco.h"

#include <ndd-oid.h>
#include <ovsnmp-request.h>
#include <ovsrv-nobject.h>
#include <ovtext.h>
#include <ovversion.h>

#include <iterator>

const wchar_t *CiscoDeviceDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

bool CiscoDeviceDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   wcslcpy(hwInfo->vendor, L"Cisco Systems Inc.", std::size(hwInfo->vendor));
   return true;
}

void CiscoDeviceDriver::getSSHDriverHints(SSHDriverHints *hints) const
{
   hints->promptPattern = "^[\\w.-]+(\\([\\w-]+\\))?[>#]\\s*$";
   hints->enabledPromptPattern = "^[\\w.-]+(\\([\\w-]+\\))?#\\s*$";
   hints->enableCommand = "enable";
   hints->enablePromptPattern = "[Pp]assword:\\s*$";
   hints->paginationDisableCommand = "terminal length 0";
   hints->paginationPrompt = " --[Mm]ore-- |<--- More --->|--More--";
   hints->paginationContinue = " ";
   hints->exitCommand = "exit";
   hints->testCommand = "show version | include Cisco";
   hints->testCommandOutput = "Cisco";
   hints->errorPattern = "^%\\s*(Invalid input|Incomplete command|Ambiguous command|Unrecognized command|Error|Access denied|Bad )";
   hints->commandTimeout = 30000;
   hints->connectTimeout = 15000;
}

bool IsCiscoProductId(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 9, 1};
   return IsUnderPrefix(oid, prefix);
}

const wchar_t *NodeName(const NObject *node)
{
   return (node != nullptr) ? node->getName() : L"";
}

uint32_t NodeId(const NObject *node)
{
   return (node != nullptr) ? node->getId() : 0;
}

bool ReadSysDescr(SNMP_Transport *transport, wchar_t *text, size_t size)
{
   return transport != nullptr &&
          SnmpGetEx(transport, L"1.3.6.1.2.1.1.1.0", nullptr, 0, text, size * sizeof(wchar_t), SG_STRING_RESULT) == SNMP_ERR_SUCCESS;
}
