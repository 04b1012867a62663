// Every other Cisco device with a VTP VLAN table: front-panel ports placed
// by their names, "Gi1/0/5" as chassis 1, module 0, port 5 and "Gi1/1" as
// chassis 1, module 1, port 1, unless three-part names already populate
// module 1 of chassis 1. The patterns are compiled once for the library
// and shared by every poller thread.
#include "cisco.h"

#include <ndd-interfaces.h>
#include <ovlog.h>
#include <ovregex.h>
#include <ovsnmp-request.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace
{
// Both patterns are anchored at both ends, so "Gi1/0/5" cannot pass as a two-part name and a
// subinterface such as "Gi1/1.10" matches neither.
const wchar_t BASE_PATTERN[] =
    L"^(Se|Serial|Et|Ethernet|Fa|FastEthernet|Gi|GigabitEthernet|Te|TenGigabitEthernet|Fo|FortyGigabitEthernet)([0-9]+)/([0-9]+)$";
const wchar_t FEX_PATTERN[] =
    L"^(Se|Serial|Et|Ethernet|Fa|FastEthernet|Gi|GigabitEthernet|Te|TenGigabitEthernet|Fo|FortyGigabitEthernet)([0-9]+)/"
    L"([0-9]+)/([0-9]+)$";
const size_t NUMBER_LIMIT = 31;

const WideRegex &BasePattern()
{
   // A function-local static is initialised on first use, and the language guarantees that this
   // happens once even when several threads arrive together.
   static const WideRegex pattern(BASE_PATTERN, true);
   return pattern;
}

const WideRegex &FexPattern()
{
   static const WideRegex pattern(FEX_PATTERN, true);
   return pattern;
}

bool CompiledOrLogged(const WideRegex &pattern, const wchar_t *which)
{
   if (pattern.isValid())
      return true;
   ovlog_debug_tag(DEBUG_TAG_CISCO, 5, L"GenericCiscoDriver::getInterfaces: cannot compile %ls regexp: %hs at offset %d", which,
                   pattern.compileError().c_str(), static_cast<int>(pattern.compileErrorOffset()));
   return false;
}

// Three-part names first: the modules of chassis 1 they populate are not
// front-panel modules for two-part names.
void PlaceThreePartNames(InterfaceList *interfaces, std::set<uint32_t> *modulesOfChassis1)
{
   std::vector<String> groups;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      // The groups count from 0 without the whole match: for "Gi1/0/5" they are "Gi", "1", "0" and
      // "5", hence four groups with the port in groups[3].
      if (FexPattern().captureAll(iface->name, NUMBER_LIMIT, &groups) != RegexMatchResult::MATCH || groups.size() < 4 ||
          groups[3].isEmpty())
         continue;
      iface->isPhysicalPort = true;
      iface->location.chassis = DecimalNumber(groups[1]);
      iface->location.module = DecimalNumber(groups[2]);
      iface->location.port = DecimalNumber(groups[3]);
      // Only chassis 1 is recorded, because two-part names are always placed there; "Gi2/0/1"
      // therefore blocks nothing.
      if (iface->location.chassis == 1)
         modulesOfChassis1->insert(iface->location.module);
   }
}

void PlaceTwoPartNames(InterfaceList *interfaces, const std::set<uint32_t> &modulesOfChassis1)
{
   std::vector<String> groups;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->isPhysicalPort || BasePattern().captureAll(iface->name, NUMBER_LIMIT, &groups) != RegexMatchResult::MATCH ||
          groups.size() < 3 || groups[2].isEmpty())
         continue;
      uint32_t module = DecimalNumber(groups[1]);
      // With "Gi1/0/1" present the set holds module 0, so "Fa0/1" is left out, while "Gi1/1" is
      // still placed as module 1, port 1.
      if (modulesOfChassis1.count(module) != 0)
      {
         ovlog_debug_tag(DEBUG_TAG_CISCO, 6,
                         L"GenericCiscoDriver::getInterfaces: interface %ls is not considered as front panel port (module 1/%u is "
                         L"populated by interfaces with three-part names)",
                         iface->name, module);
         continue;
      }
      iface->isPhysicalPort = true;
      iface->location.chassis = 1;
      iface->location.module = module;
      iface->location.port = DecimalNumber(groups[2]);
   }
}
} // namespace

const wchar_t *GenericCiscoDriver::getName() const
{
   return L"CISCO-GENERIC";
}

int GenericCiscoDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   // This is lower than the 200 and 251 that the Firepower and ESW drivers return for identifiers
   // they accept.
   return IsCiscoProductId(oid) ? 127 : 0;
}

bool GenericCiscoDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   // One row in the VTP VLAN table is enough; without a transport the device is refused before any
   // walk.
   return transport != nullptr && SnmpWalkCount(transport, L".1.3.6.1.4.1.9.9.46.1.3.1.1.4") > 0;
}

InterfaceList *GenericCiscoDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = CiscoDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   // A pattern that does not compile costs only the port placement: the interfaces are still
   // returned, with the reason logged.
   if (!CompiledOrLogged(BasePattern(), L"base") || !CompiledOrLogged(FexPattern(), L"FEX"))
      return interfaces;
   std::set<uint32_t> modulesOfChassis1;
   // This call fills the set that the next one reads, so swapping the two would let two-part names
   // into modules already taken.
   PlaceThreePartNames(interfaces, &modulesOfChassis1);
   PlaceTwoPartNames(interfaces, modulesOfChassis1);
   return interfaces;
}
