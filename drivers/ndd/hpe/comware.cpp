// What Comware switches share: their console dialect and the backup of
// their configurations, which they cannot restore.
#include "hpe.h"

#include <ndd-console.h>
#include <ndd-interfaces.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-request.h>
#include <ovstring.h>

void ComwareDeviceDriver::getSSHDriverHints(SSHDriverHints *hints) const
{
   hints->promptPattern = "^[<\\[][\\w.-]+[>\\]]\\s*$";
   hints->enabledPromptPattern = "^[<\\[][\\w.-]+[>\\]]\\s*$";
   hints->enableCommand = nullptr;
   hints->paginationDisableCommand = "screen-length disable";
   hints->paginationPrompt = "---- More ----|--More--";
   hints->paginationContinue = " ";
   hints->exitCommand = "quit";
   hints->testCommand = "display version";
   hints->testCommandOutput = "Comware";
   hints->commandTimeout = 30000;
   hints->connectTimeout = 15000;
}

bool ComwareDeviceDriver::isConfigBackupSupported()
{
   return true;
}

bool ComwareDeviceDriver::getRunningConfig(DeviceContext *context, ByteStream *output)
{
   return ReadCommandOutput(context, "display current-configuration", output);
}

bool ComwareDeviceDriver::getStartupConfig(DeviceContext *context, ByteStream *output)
{
   return ReadCommandOutput(context, "display saved-configuration", output);
}

InterfaceList *PlacePortsByPhysicalPortTable(SNMP_Transport *transport, const uint32_t *column, size_t columnLength,
                                             InterfaceList *interfaces, const wchar_t *tag, const wchar_t *driverClass)
{
   uint32_t rc = SnmpWalk(transport, column, columnLength,
                          [interfaces, columnLength](SNMP_Variable *v)
                          {
                             InterfaceInfo *iface = interfaces->findByIfIndex(v->getValueAsUInt());
                             if (iface == nullptr)
                                return SNMP_ERR_SUCCESS;
                             const SNMP_ObjectId &name = v->getName();
                             iface->isPhysicalPort = true;
                             iface->location.chassis = name.getElement(columnLength);
                             iface->location.module = name.getElement(columnLength + 1);
                             iface->location.pic = name.getElement(columnLength + 2);
                             iface->location.port = name.getElement(columnLength + 3);
                             return SNMP_ERR_SUCCESS;
                          });
   return KeepUnlessWalkFailed(interfaces, rc, tag, (String(driverClass) + L"::getInterfaces: physical port table walk failed").cstr());
}
