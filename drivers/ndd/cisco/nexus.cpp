// Cisco Nexus switches: chassis types of the vendor-type registry, IP
// addresses from the vendor address table, ports and fabric extender ports
// placed by name, VLANs from VTP, memberships and trunk bitmaps (no trunk
// state check), the console dialect, and backup and restore over it.
#include "cisco.h"

#include <ndd-console.h>
#include <ndd-oid.h>
#include <ndd-interfaces.h>
#include <ovlog.h>
#include <ovregex.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>
#include <ovsrv-vlan.h>
#include <ovstrlist.h>
#include <ovtext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
// The list is searched from end to end, so its ascending order is a convenience for the reader and
// not something the lookup needs.
const uint32_t CHASSIS_TYPES[] = {
    612,  719,  720,  777,  798,  820,  840,  903,  907,  913,  914,  930,  932,  1003, 1004, 1005, 1006, 1008, 1038, 1046,
    1058, 1059, 1060, 1061, 1084, 1105, 1106, 1107, 1147, 1163, 1175, 1190, 1205, 1210, 1211, 1237, 1238, 1239, 1288, 1289,
    1290, 1291, 1292, 1294, 1308, 1339, 1340, 1352, 1353, 1354, 1388, 1389, 1390, 1391, 1409, 1410, 1417, 1467, 1489, 1506,
    1507, 1508, 1509, 1510, 1539, 1540, 1541, 1570, 1571, 1609, 1619, 1620, 1621, 1625, 1626, 1627, 1648, 1652, 1666, 1675,
    1684, 1690, 1691, 1692, 1693, 1694, 1695, 1696, 1697, 1706, 1712, 1713, 1726, 1727, 1728, 1738, 1743, 1744, 1745, 1746,
    1758, 1759, 1777, 1778, 1779, 1780, 1781, 1782, 1783, 1784, 1812, 1824, 1827, 1839, 1843, 1850, 1893, 1912, 1921, 1951,
    1954, 1955, 2010, 2039, 2076, 2077, 2115, 2117, 2183, 2191, 2207, 2227, 2228, 2236, 2237, 2239, 2272};

// Row index: ifIndex (element 15, counted from 1), address type, length, bytes.
uint32_t AddAddress(SNMP_Variable *v, InterfaceList *interfaces)
{
   const SNMP_ObjectId &name = v->getName();
   // Elements count from 0 here: the walked column takes 0 to 13, ifIndex is 14, and the address
   // bytes begin at 17.
   uint32_t type = name.getElement(15), length = name.getElement(16);
   // Types 1 and 2 are plain IPv4 and IPv6; types 3 and 4 carry a four-byte zone after the
   // address, which explains lengths 8 and 20. The zone is not used.
   bool v4 = (type == 1 && length == 4) || (type == 3 && length == 8);
   bool v6 = (type == 2 && length == 16) || (type == 4 && length == 20);
   // The name must really hold the address bytes, at least 21 elements for IPv4 and 33 for IPv6.
   // Unusable rows return success, so they do not count as an error of the walk.
   if ((!v4 && !v6) || name.length() < 17 + (v4 ? 4 : 16))
      return SNMP_ERR_SUCCESS;
   InterfaceInfo *iface = interfaces->findByIfIndex(name.getElement(14));
   if (iface == nullptr)
      return SNMP_ERR_SUCCESS;
   uint8_t bytes[16];
   for (int i = 0; i < (v4 ? 4 : 16); i++)
      bytes[i] = static_cast<uint8_t>(name.getElement(17 + i));
   if (v4)
      iface->ipAddrList.add(InetAddress((static_cast<uint32_t>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3], 32));
   else
      iface->ipAddrList.add(InetAddress(bytes, 128));
   return SNMP_ERR_SUCCESS;
}

const WideRegex &NexusBasePattern()
{
   static const WideRegex pattern(L"^(Ethernet|fc)([0-9]+)/([0-9]+)$", true);
   return pattern;
}

const WideRegex &NexusFexPattern()
{
   static const WideRegex pattern(L"^(Ethernet|fc)([0-9]+)/([0-9]+)/([0-9]+)$", true);
   return pattern;
}

bool NexusPatternCompiled(const WideRegex &pattern, const wchar_t *which)
{
   if (pattern.isValid())
      return true;
   ovlog_debug_tag(DEBUG_TAG_CISCO, 5, L"CiscoNexusDriver::getInterfaces: cannot compile %ls regexp: %hs at offset %d", which,
                   pattern.compileError().c_str(), static_cast<int>(pattern.compileErrorOffset()));
   return false;
}

void PlacePorts(InterfaceList *interfaces)
{
   std::vector<String> groups;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      // Two-part names always go to chassis 1: "Ethernet1/5" is module 1, port 5. Names that match
      // neither pattern, such as "mgmt0", are left untouched.
      if (NexusBasePattern().captureAll(iface->name, 31, &groups) == RegexMatchResult::MATCH && groups.size() >= 3)
      {
         iface->isPhysicalPort = true;
         iface->location.chassis = 1;
         iface->location.module = DecimalNumber(groups[1]);
         iface->location.port = DecimalNumber(groups[2]);
      }
      else if (NexusFexPattern().captureAll(iface->name, 31, &groups) == RegexMatchResult::MATCH && groups.size() >= 4)
      {
         iface->isPhysicalPort = true;
         // The first number of a three-part name is the fabric extender and becomes the chassis:
         // "Ethernet101/1/5" is chassis 101, module 1, port 5.
         iface->location.chassis = DecimalNumber(groups[1]);
         iface->location.module = DecimalNumber(groups[2]);
         iface->location.port = DecimalNumber(groups[3]);
      }
   }
}

SNMP_ObjectId WithColumn(const SNMP_ObjectId &walked, uint32_t column)
{
   SNMP_ObjectId oid(walked);
   // Element 13 is the column in the walked membership table; the row index behind it stays, so
   // the result names another column of the same port.
   oid.changeElement(13, column);
   return oid;
}

// Called for each row of the membership type column. It sends a further GET for that port and adds
// the port to the VLANs it finds there, so the VLANs must already be in the list.
uint32_t AddMembership(SNMP_Transport *transport, SNMP_Variable *v, VlanList *vlans)
{
   const SNMP_ObjectId &walked = v->getName();
   // Type 3 is a port in several VLANs, whose memberships are in four bitmaps; other types have a
   // single VLAN number in column 2.
   bool multi = v->getValueAsInt() == 3;
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   if (multi)
   {
      for (uint32_t column : {4, 5, 6, 7})
         request.bindVariable(new SNMP_Variable(WithColumn(walked, column)));
   }
   else
   {
      request.bindVariable(new SNMP_Variable(WithColumn(walked, 2)));
   }
   SNMP_PDU *rawResponse = nullptr;
   // A port whose details cannot be read is skipped with success, so one failed request does not
   // make getVlans drop the whole list.
   if (transport->doRequest(&request, &rawResponse) != SNMP_ERR_SUCCESS)
      return SNMP_ERR_SUCCESS;
   // The response belongs to this function from here on and is freed on every return below.
   std::unique_ptr<SNMP_PDU> response(rawResponse);
   if (!multi)
   {
      const SNMP_Variable *vlan = response->getVariable(0);
      // The type test keeps an answer without a value, such as noSuchInstance, from being taken as
      // a VLAN number.
      if (vlan != nullptr && vlan->getType() == ASN_INTEGER)
         vlans->addMemberPort(vlan->getValueAsInt(), walked.getLastElement(), false);
      return SNMP_ERR_SUCCESS;
   }
   // A GET response keeps the order of the request, so position i stands for column 4 + i and the
   // VLANs from 1024 * i.
   for (size_t i = 0; i < 4 && i < response->getNumVariables(); i++)
   {
      const SNMP_Variable *map = response->getVariable(i);
      if (map->getType() != ASN_OCTET_STRING)
         continue;
      // Starting from zeros means that bytes a shorter map does not supply select no VLAN.
      uint8_t bitmap[CISCO_VLAN_BITMAP_SIZE] = {};
      map->getRawValue(bitmap, sizeof(bitmap));
      // In the second map the base is 1024, so byte 1, bit 2 is VLAN 1024 + 8 + 2 = 1034.
      AddPortToBitmapVlans(vlans, map->getName().getLastElement(), bitmap, static_cast<uint32_t>(1024 * i));
   }
   return SNMP_ERR_SUCCESS;
}

// Stops at the first column whose walk fails, which makes getVlans discard what was collected so
// far.
bool ReadTrunkBitmaps(SNMP_Transport *transport, VlanList *vlans)
{
   // Each column covers 1024 VLANs, in this order. The last bit of the last one is 3072 + 8 * 127
   // + 7 = 4095, so the order of the columns must not change.
   static const uint32_t columns[] = {4, 17, 18, 19};
   for (int k = 0; k < 4; k++)
   {
      const uint32_t root[] = {1, 3, 6, 1, 4, 1, 9, 9, 46, 1, 6, 1, 1, columns[k]};
      uint32_t base = static_cast<uint32_t>(1024 * k);
      if (SnmpWalk(transport, root, std::size(root),
                   [vlans, base](SNMP_Variable *v)
                   {
                      uint8_t bitmap[CISCO_VLAN_BITMAP_SIZE] = {};
                      v->getRawValue(bitmap, sizeof(bitmap));
                      AddPortToBitmapVlans(vlans, v->getName().getLastElement(), bitmap, base);
                      return SNMP_ERR_SUCCESS;
                   }) != SNMP_ERR_SUCCESS)
         return false;
   }
   return true;
}

// Drops the first "version " line: the device refuses to take its own version back.
void DropFirstVersionLine(StringList *lines)
{
   for (int i = 0; i < lines->size(); i++)
   {
      // The match is case-sensitive and starts at the first character, so an indented "version "
      // line stays. Returning right after the removal also means the shifted indexes are never
      // used.
      if (wcsncmp(lines->get(i), L"version ", 8) == 0)
      {
         lines->remove(i);
         return;
      }
   }
}
} // namespace

const wchar_t *CiscoNexusDriver::getName() const
{
   return L"CISCO-NEXUS";
}

int CiscoNexusDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t chassisBranch[] = {1, 3, 6, 1, 4, 1, 9, 12, 3, 1, 3};
   if (!IsUnderPrefix(oid, chassisBranch))
      return 0;
   // Element 11 is the first number behind the eleven-element chassis branch, so an identifier
   // ending in 3.612 is accepted and one with an unlisted number gives 0.
   return (std::find(std::begin(CHASSIS_TYPES), std::end(CHASSIS_TYPES), oid.getElement(11)) != std::end(CHASSIS_TYPES)) ? 200 : 0;
}

bool CiscoNexusDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   // The chassis list in isPotentialDevice has already settled the question, so no request is
   // sent.
   return true;
}

bool CiscoNexusDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   wcslcpy(hwInfo->vendor, L"Cisco Systems Inc.", std::size(hwInfo->vendor));
   return true;
}

InterfaceList *CiscoNexusDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   // The walk adds addresses to the interfaces the base class found, and its result is ignored: if
   // it fails, the list is returned with the addresses gathered until then.
   SnmpWalk(context->getSNMPTransport(), L".1.3.6.1.4.1.9.9.309.1.1.3.1.1",
            [interfaces](SNMP_Variable *v) { return AddAddress(v, interfaces); });
   if (NexusPatternCompiled(NexusBasePattern(), L"base") && NexusPatternCompiled(NexusFexPattern(), L"FEX"))
      PlacePorts(interfaces);
   return interfaces;
}

VlanList *CiscoNexusDriver::getVlans(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto vlans = new VlanList(8);
   // The order matters, because memberships and trunk bitmaps are applied to the VLANs that the
   // first walk adds. The chain stops at the first failure.
   bool ok = SnmpWalk(transport, L".1.3.6.1.4.1.9.9.46.1.3.1.1.4",
                      [vlans](SNMP_Variable *v)
                      {
                         wchar_t name[257];
                         v->getValueAsString(name, std::size(name));
                         // The last element of the row name is the VLAN number; the value is its
                         // name.
                         vlans->add(new VlanInfo(static_cast<int32_t>(v->getName().getLastElement()), VLAN_PRM_IFINDEX, name));
                         return SNMP_ERR_SUCCESS;
                      }) == SNMP_ERR_SUCCESS &&
             SnmpWalk(transport, L".1.3.6.1.4.1.9.9.68.1.2.2.1.1",
                      [transport, vlans](SNMP_Variable *v) { return AddMembership(transport, v, vlans); }) == SNMP_ERR_SUCCESS &&
             ReadTrunkBitmaps(transport, vlans);
   if (ok)
      return vlans;
   // A partial list is never returned: the caller gets either the complete one, which it then
   // owns, or null.
   delete vlans;
   return nullptr;
}

void CiscoNexusDriver::getSSHDriverHints(SSHDriverHints *hints) const
{
   // The optional group accepts configuration modes: "sw1>", "sw1#" and "sw1(config-if)#" all
   // match, while the enabled pattern below refuses "sw1>".
   hints->promptPattern = "^[\\w.-]+(\\([\\w-]+\\))?[>#]\\s*$";
   hints->enabledPromptPattern = "^[\\w.-]+(\\([\\w-]+\\))?#\\s*$";
   hints->enableCommand = "enable";
   hints->enablePromptPattern = "[Pp]assword:\\s*$";
   hints->paginationDisableCommand = "terminal length 0";
   // The pager prompt and its answer are given as well as the command that switches paging off, so
   // output that still pauses can be continued.
   hints->paginationPrompt = " --[Mm]ore-- ";
   hints->paginationContinue = " ";
   hints->exitCommand = "exit";
   hints->testCommand = "show version | include Cisco";
   hints->testCommandOutput = "Cisco";
   // This matches console refusals such as "% Invalid command", with or without spaces after the
   // percent sign.
   hints->errorPattern = "^%\\s*(Invalid|Incomplete|Ambiguous|Permission denied|Error)|^ERROR:";
   hints->commandTimeout = 30000;
   hints->connectTimeout = 15000;
}

bool CiscoNexusDriver::isConfigBackupSupported()
{
   return true;
}

bool CiscoNexusDriver::getRunningConfig(DeviceContext *context, ByteStream *output)
{
   return ReadListingFrom(context, "show running-config", '!', output);
}

bool CiscoNexusDriver::getStartupConfig(DeviceContext *context, ByteStream *output)
{
   return ReadListingFrom(context, "show startup-config", '!', output);
}

bool CiscoNexusDriver::isConfigRestoreSupported()
{
   return true;
}

bool CiscoNexusDriver::restoreConfig(DeviceContext *context, const ByteStream &config, StringBuffer *error,
                                     const std::function<void(int, int)> &progress)
{
   // The copy command stores the running configuration as the startup one; without it the restored
   // settings would be lost at the next reload.
   return RestoreInConfigurationMode(context, config, error, progress, '!', "configure terminal", "copy running-config startup-config",
                                     DropFirstVersionLine);
}
