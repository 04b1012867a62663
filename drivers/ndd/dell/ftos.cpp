// Dell FTOS switches: the management stack unit's hardware description
// (current stack unit table, else the older chassis table), ports placed by
// name, the console dialect and configuration backup.
#include "dell.h"

#include <ndd-console.h>
#include <ndd-oid.h>
#include <ndd-snmp-walk.h>
#include <ovlog.h>
#include <ovregex.h>
#include <ovsnmp-pdu.h>
#include <ovsrv-nobject.h>
#include <ovtext.h>
#include <ovversion.h>

#include <iterator>
#include <memory>
#include <vector>

namespace
{
const wchar_t *const MODELS[] = {L"E1200",
                                 L"E600",
                                 L"E300",
                                 L"E150",
                                 L"E610",
                                 L"C150",
                                 L"C300",
                                 L"E1200i",
                                 L"S2410CP",
                                 L"S2410P",
                                 L"S50",
                                 L"S50E",
                                 L"S50V",
                                 L"S50NAC",
                                 L"S50NDC",
                                 L"S25PDC",
                                 L"S25PAC",
                                 L"S25V",
                                 L"S25N",
                                 L"S60",
                                 L"S55",
                                 L"S4810",
                                 L"S6410",
                                 L"Z9000",
                                 L"MXL",
                                 L"PowerEdge M I/O Aggregator",
                                 L"S4820",
                                 L"S6000",
                                 L"S5000",
                                 L"PowerEdge FN410S",
                                 L"PowerEdge FN410T",
                                 L"PowerEdge FN2210S",
                                 L"Z9500",
                                 L"C9010",
                                 L"C1048P",
                                 L"S4048-ON",
                                 L"S4810-ON",
                                 L"S6000-ON",
                                 L"S3048-ON",
                                 L"Z9100-ON",
                                 L"S6100-ON",
                                 L"S3148P",
                                 L"S3124P",
                                 L"S3124F",
                                 L"S3124",
                                 L"S3148",
                                 L"S4048T-ON",
                                 L"S6010-ON"}; // model values 1 to 48

const std::vector<uint32_t> STACK_UNIT_TABLE = {1, 3, 6, 1, 4, 1, 6027, 3, 26, 1, 3, 4, 1};
const std::vector<uint32_t> CHASSIS_UNIT_TABLE = {1, 3, 6, 1, 4, 1, 6027, 3, 10, 1, 2, 2, 1};

std::vector<uint32_t> TableColumn(const std::vector<uint32_t> &table, uint32_t column)
{
   std::vector<uint32_t> oid = table;
   oid.push_back(column);
   return oid;
}

// The unit whose management column (4) is 1, or 0.
uint32_t FindManagementUnit(SNMP_Transport *transport, const std::vector<uint32_t> &table)
{
   uint32_t unit = 0;
   SnmpWalk(transport, TableColumn(table, 4),
            [&unit](SNMP_Variable *v) -> uint32_t
            {
               if (v->getValueAsInt() != 1)
                  return SNMP_ERR_SUCCESS;
               unit = v->getName().getLastElement();
               return SNMP_ERR_COMPLETED;
            });
   return unit;
}

std::unique_ptr<SNMP_PDU> GetUnitColumns(SNMP_Transport *transport, const std::vector<uint32_t> &table, uint32_t unit,
                                         std::initializer_list<uint32_t> columns)
{
   std::vector<SNMP_ObjectId> oids;
   for (uint32_t column : columns)
   {
      std::vector<uint32_t> oid = TableColumn(table, column);
      oid.push_back(unit);
      oids.emplace_back(oid.data(), oid.size());
   }
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   for (const SNMP_ObjectId &oid : oids)
      request.bindVariable(new SNMP_Variable(oid));
   SNMP_PDU *response = nullptr;
   if (transport->doRequest(&request, &response) != SNMP_ERR_SUCCESS)
      return nullptr;
   return std::unique_ptr<SNMP_PDU>(response);
}

// The text of the answer's variable at the position, when it is an octet string.
bool TakeText(const SNMP_PDU &answer, size_t position, wchar_t *field, size_t size)
{
   const SNMP_Variable *v = answer.getVariable(position);
   if (v == nullptr || v->getType() != ASN_OCTET_STRING)
      return false;
   v->getValueAsString(field, size);
   return true;
}

void ReadStackUnit(const SNMP_PDU &answer, DeviceHardwareInfo *hwInfo)
{
   const SNMP_Variable *model = answer.getVariable(0);
   if (model != nullptr && model->getType() == ASN_INTEGER && model->getValueAsInt() >= 1 && model->getValueAsInt() <= 48)
      wcslcpy(hwInfo->productName, MODELS[model->getValueAsInt() - 1], std::size(hwInfo->productName));
   if (hwInfo->productName[0] == 0)
      TakeText(answer, 1, hwInfo->productName, std::size(hwInfo->productName));
   TakeText(answer, 2, hwInfo->productVersion, std::size(hwInfo->productVersion));
   TakeText(answer, 3, hwInfo->serialNumber, std::size(hwInfo->serialNumber));
   TakeText(answer, 4, hwInfo->productCode, std::size(hwInfo->productCode));
   if (hwInfo->serialNumber[0] == 0)
      TakeText(answer, 5, hwInfo->serialNumber, std::size(hwInfo->serialNumber));
}

void ReadChassisUnit(const SNMP_PDU &answer, DeviceHardwareInfo *hwInfo)
{
   TakeText(answer, 0, hwInfo->productName, std::size(hwInfo->productName));
   TakeText(answer, 1, hwInfo->productVersion, std::size(hwInfo->productVersion));
   TakeText(answer, 2, hwInfo->serialNumber, std::size(hwInfo->serialNumber));
   TakeText(answer, 3, hwInfo->productCode, std::size(hwInfo->productCode));
}

const wchar_t *NodeName(const NObject *node)
{
   return (node != nullptr) ? node->getName() : L"";
}
} // namespace

const wchar_t *DellFTOSDriver::getName() const
{
   return L"DELL-FTOS";
}

const wchar_t *DellFTOSDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int DellFTOSDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 6027, 1};
   return IsUnderPrefix(oid, prefix) ? 255 : 0;
}

bool DellFTOSDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   wcslcpy(hwInfo->vendor, L"Dell", std::size(hwInfo->vendor));
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return true;
   uint32_t unit = FindManagementUnit(transport, STACK_UNIT_TABLE);
   if (unit != 0)
   {
      auto answer = GetUnitColumns(transport, STACK_UNIT_TABLE, unit, {7, 9, 10, 11, 17, 23});
      if (answer == nullptr)
         ovlog_debug_tag(DEBUG_TAG_FTOS, 5, L"DellFTOSDriver::getHardwareInformation(%ls): request to dellNetStackUnitTable failed",
                         NodeName(node));
      else
         ReadStackUnit(*answer, hwInfo);
      return true;
   }
   unit = FindManagementUnit(transport, CHASSIS_UNIT_TABLE);
   if (unit == 0)
   {
      ovlog_debug_tag(DEBUG_TAG_FTOS, 5, L"DellFTOSDriver::getHardwareInformation(%ls): stack unit table not available", NodeName(node));
      return true;
   }
   auto answer = GetUnitColumns(transport, CHASSIS_UNIT_TABLE, unit, {7, 10, 12, 20});
   if (answer == nullptr)
      ovlog_debug_tag(DEBUG_TAG_FTOS, 5, L"DellFTOSDriver::getHardwareInformation(%ls): request to chStackUnitTable failed",
                      NodeName(node));
   else
      ReadChassisUnit(*answer, hwInfo);
   return true;
}

InterfaceList *DellFTOSDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   static const WideRegex pattern(
       L"^(FastEthernet|GigabitEthernet|TenGigabitEthernet|TwentyFiveGigE|FortyGigE|HundredGigE)\\s*([0-9]+)/([0-9]+)$", true);
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   if (!pattern.isValid())
   {
      ovlog_debug_tag(DEBUG_TAG_FTOS, 5, L"DellFTOSDriver::getInterfaces: cannot compile port name regexp: %hs at offset %d",
                      pattern.compileError().c_str(), static_cast<int>(pattern.compileErrorOffset()));
      return interfaces;
   }
   PlacePortsByName(interfaces, pattern, true);
   return interfaces;
}

void DellFTOSDriver::getSSHDriverHints(SSHDriverHints *hints) const
{
   hints->promptPattern = "^[\\w.-]+(\\([\\w/.-]+\\))?[>#]\\s*$";
   hints->enabledPromptPattern = "^[\\w.-]+(\\([\\w/.-]+\\))?#\\s*$";
   hints->enableCommand = "enable";
   hints->enablePromptPattern = "[Pp]assword:\\s*$";
   hints->paginationDisableCommand = "terminal length 0";
   hints->paginationPrompt = "--[Mm]ore--";
   hints->paginationContinue = " ";
   hints->exitCommand = "exit";
   hints->testCommand = "show version";
   hints->testCommandOutput = "Real Time Operating System";
   hints->commandTimeout = 30000;
   hints->connectTimeout = 15000;
}

bool DellFTOSDriver::isConfigBackupSupported()
{
   return true;
}

bool DellFTOSDriver::getRunningConfig(DeviceContext *context, ByteStream *output)
{
   return ReadCommandOutput(context, "show running-config", output);
}

bool DellFTOSDriver::getStartupConfig(DeviceContext *context, ByteStream *output)
{
   return ReadCommandOutput(context, "show startup-config", output);
}
