// What Junos devices are and say about themselves: rating, hardware
// description, module layout, LLDP numbering and console dialect.
#include "juniper.h"

#include <ndd-hardware-query.h>
#include <ndd-oid.h>
#include <ovversion.h>

const wchar_t *JuniperDriver::getName() const
{
   return L"JUNIPER";
}

const wchar_t *JuniperDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int JuniperDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   // Unlike an exact match, this rates every object ID that IsUnderPrefix accepts for 2636.1,
   // whatever the model.
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 2636, 1};
   return IsUnderPrefix(oid, prefix) ? 255 : 0;
}

bool JuniperDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool JuniperDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   // The trailing 0 in each object ID is the instance of a scalar, so no table has to be walked.
   static const HardwareQuery query = {L"Juniper Networks",
                                       {{SNMP_ObjectId{1, 3, 6, 1, 4, 1, 2636, 3, 1, 2, 0}, HardwareField::PRODUCT_NAME, 128},
                                        {SNMP_ObjectId{1, 3, 6, 1, 4, 1, 2636, 3, 1, 3, 0}, HardwareField::SERIAL_NUMBER, 128},
                                        {SNMP_ObjectId{1, 3, 6, 1, 4, 1, 2636, 3, 1, 4, 0}, HardwareField::PRODUCT_VERSION, 16}},
                                       false};
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return false;
   // Without a product name the read counts as failed, although other fields of hwInfo may already
   // be filled.
   return ReadScalarHardwareInfo(transport, query, hwInfo) && hwInfo->productName[0] != 0;
}

int JuniperDriver::getModulesOrientation(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return 0;
}

void JuniperDriver::getModuleLayout(DeviceContext *context, NObject *node, DriverData *driverData, int module, NDD_MODULE_LAYOUT *layout)
{
   // The module number is not looked at: each module gets the same layout.
   layout->rows = 2;
   layout->numberingScheme = 4;
}

bool JuniperDriver::isLldpRemTableUsingIfIndex(const NObject *node, DriverData *driverData)
{
   return true;
}

void JuniperDriver::getSSHDriverHints(SSHDriverHints *hints) const
{
   // The shell prompt, which ends in "%", for example "root@sw:RE:0%".
   hints->promptPattern = "^[\\w.-]*@[\\w.-]*(:[\\w]+:\\d+)?%\\s*$";
   // The Junos command line prompt ends in ">" in operational mode and in "#" in configuration
   // mode; "admin@sw>" and a bare "sw#" both match.
   hints->enabledPromptPattern = "^[\\w.-]+(@[\\w.-]*)?(:[\\w.-]+)?[>#]\\s*$";
   // Run from the shell, "cli" opens the Junos command line. It asks for no password, so there is
   // no prompt pattern to wait for.
   hints->enableCommand = "cli";
   hints->enablePromptPattern = nullptr;
   hints->paginationDisableCommand = "set cli screen-length 0";
   // Matches "---(more)---" as well as "---(more 45%)---", for pages that still appear; a space
   // brings the next one.
   hints->paginationPrompt = "---\\([Mm]ore\\s*\\d*%?\\)---|---\\(more\\)---";
   hints->paginationContinue = " ";
   hints->exitCommand = "exit";
   // The filter on the device keeps the reply down to the lines that hold the expected word.
   hints->testCommand = "show version | match JUNOS";
   hints->testCommandOutput = "JUNOS";
   hints->commandTimeout = 60000;
   hints->connectTimeout = 20000;
}
