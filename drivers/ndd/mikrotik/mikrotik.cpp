// MikroTik devices: rating, driver data and the forwarding database's
// numbering, hardware from the system description and the vendor MIB,
// Ethernet ports, LLDP port names, the console and configuration export.
#include "mikrotik.h"

#include <ndd-console.h>
#include <ndd-snmp-get.h>
#include <ovbytestream.h>
#include <ovlog.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>
#include <ovsrv-link-layer.h>
#include <ovsrv-nobject.h>
#include <ovtext.h>
#include <ovversion.h>

#include <cwchar>
#include <iterator>

namespace
{
const wchar_t FDB_USES_IFINDEX_ATTRIBUTE[] = L".mikrotik.fdbUsesIfIndex";

// The variable's text when the answer holds it as an OCTET STRING.
bool TextAt(const SNMP_PDU &answer, size_t position, String *text)
{
   const SNMP_Variable *v = answer.getVariable(position);
   if (v == nullptr || v->getType() != ASN_OCTET_STRING)
      return false;
   wchar_t buffer[257];
   v->getValueAsString(buffer, std::size(buffer));
   *text = buffer;
   return true;
}
} // namespace

String MikrotikProductCode(const wchar_t *sysDescr)
{
   return (wcsncasecmp(sysDescr, L"RouterOS ", 9) == 0) ? String(sysDescr + 9) : String(sysDescr);
}

const wchar_t *MikrotikDriver::getName() const
{
   return L"MIKROTIK";
}

const wchar_t *MikrotikDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int MikrotikDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t id[] = {1, 3, 6, 1, 4, 1, 14988, 1};
   return (oid.length() == std::size(id) && oid.compare(id, std::size(id)) == 0) ? 254 : 0;
}

bool MikrotikDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

void MikrotikDriver::analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData)
{
   if (*driverData == nullptr)
   {
      *driverData = new MikrotikDriverData();
      ovlog_debug_tag(DEBUG_TAG_MIKROTIK, 8, L"MikrotikDriver::analyzeDevice: new driver data object created.");
   }
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return;
   static_cast<MikrotikDriverData *>(*driverData)->updateGauges(transport);
   bool noBridgePorts = SnmpWalkCount(transport, L".1.3.6.1.2.1.17.1.4.1.2") == 0;
   node->setCustomAttribute(FDB_USES_IFINDEX_ATTRIBUTE, SharedString(noBridgePorts ? L"true" : L"false"), 0, StateChange::IGNORE);
}

bool MikrotikDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   wcslcpy(hwInfo->vendor, L"MikroTik", std::size(hwInfo->vendor));
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return true;
   std::vector<SNMP_ObjectId> objects;
   for (const wchar_t *oid : {L".1.3.6.1.2.1.1.1.0", L".1.3.6.1.4.1.14988.1.1.7.8.0", L".1.3.6.1.4.1.14988.1.1.7.4.0",
                              L".1.3.6.1.4.1.14988.1.1.7.3.0"})
      objects.push_back(SNMP_ObjectId::parse(oid));
   std::unique_ptr<SNMP_PDU> answer = SnmpGetAnswer(transport, objects);
   if (answer == nullptr)
      return true;
   String text;
   if (TextAt(*answer, 0, &text))
      wcslcpy(hwInfo->productCode, MikrotikProductCode(text.cstr()).cstr(), std::size(hwInfo->productCode));
   if (TextAt(*answer, 1, &text))
      wcslcpy(hwInfo->productName, text.cstr(), std::size(hwInfo->productName));
   else
      wcslcpy(hwInfo->productName, hwInfo->productCode, std::size(hwInfo->productName));
   if (TextAt(*answer, 2, &text))
      wcslcpy(hwInfo->productVersion, text.cstr(), std::size(hwInfo->productVersion));
   if (TextAt(*answer, 3, &text))
      wcslcpy(hwInfo->serialNumber, text.cstr(), std::size(hwInfo->serialNumber));
   return true;
}

InterfaceList *MikrotikDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->type != 6)
         continue;
      iface->isPhysicalPort = true;
      iface->location.module = 1;
      iface->location.port = iface->index;
      iface->bridgePort = iface->index;
   }
   return interfaces;
}

bool MikrotikDriver::lldpNameToInterfaceId(DeviceContext *context, NObject *node, DriverData *driverData, const wchar_t *lldpName,
                                           InterfaceId *id)
{
   const wchar_t *slash = wcsrchr(lldpName, L'/');
   if (slash == nullptr)
      return false;
   *id = InterfaceId::byName(slash + 1);
   return true;
}

bool MikrotikDriver::isFdbUsingIfIndex(const NObject *node, DriverData *driverData)
{
   return node->getCustomAttributeAsBoolean(FDB_USES_IFINDEX_ATTRIBUTE, false);
}

void MikrotikDriver::getSSHDriverHints(SSHDriverHints *hints) const
{
   hints->promptPattern = "\\[[\\w.-]+@[\\w.-]+\\]\\s*(<SAFE>)?\\s*(/[\\w/ -]*)?[>]\\s*$";
   hints->enabledPromptPattern = nullptr;
   hints->enableCommand = nullptr;
   hints->enablePromptPattern = nullptr;
   hints->paginationDisableCommand = nullptr;
   hints->paginationPrompt = "-- \\[Q quit";
   hints->paginationContinue = " ";
   hints->exitCommand = "/quit";
   hints->testCommand = ":put orvane_test";
   hints->testCommandOutput = "orvane_test";
   hints->collapseCharacterByCharacter = true;
   hints->commandTimeout = 30000;
   hints->connectTimeout = 10000;
}

bool MikrotikDriver::isConfigBackupSupported()
{
   return true;
}

bool MikrotikDriver::getRunningConfig(DeviceContext *context, ByteStream *output)
{
   if (context->isSSHCommandChannelAvailable())
      return context->executeSSHCommand("/export", output);
   return ReadCommandOutput(context, "/export", output);
}
