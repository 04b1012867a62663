// Interfaces of Junos devices: internal service interfaces kept out of
// topology, Ethernet ports placed by the chassis port table (FPC, PIC,
// port, each counted from 1 there), and logical interfaces tied to the
// port they run on.
#include "juniper.h"

#include <ovlog.h>
#include <ovsnmp-request.h>

#include <cwctype>
#include <memory>

namespace
{
// Interface types as registered for ifType: 6 is ethernetCsmacd and 53 is propVirtual, which is
// taken here as the type of logical interfaces.
const uint32_t IF_TYPE_ETHERNET = 6;
const uint32_t IF_TYPE_PROP_VIRTUAL = 53;

bool IsInternalServiceInterface(const wchar_t *name)
{
   for (const wchar_t *prefix : {L"bme", L"jsrv", L"esi"})
   {
      // Only the beginning is compared, without regard to case, so "bme0" and "BME1" both match.
      if (wcsncasecmp(name, prefix, wcslen(prefix)) == 0)
         return true;
   }
   return false;
}

// FPC, PIC and port of the interface in the chassis port table; false
// unless all three are there and non-zero.
bool ChassisPlace(const SNMP_Snapshot &table, uint32_t ifIndex, uint32_t *fpc, uint32_t *pic, uint32_t *port)
{
   // Columns 1, 2 and 3 of the row keyed by ifIndex. A missing entry is stored as 0, which cannot
   // be a place in a table that counts from 1.
   uint32_t values[3];
   for (uint32_t column = 1; column <= 3; column++)
   {
      const SNMP_Variable *v = table.get(SNMP_ObjectId{1, 3, 6, 1, 4, 1, 2636, 3, 3, 2, 1, column, ifIndex});
      values[column - 1] = (v != nullptr) ? v->getValueAsUInt() : 0;
   }
   *fpc = values[0];
   *pic = values[1];
   *port = values[2];
   // The outputs are written even when this is false. Callers must test the result before they
   // subtract 1, or an unsigned 0 would wrap to 4294967295.
   return values[0] != 0 && values[1] != 0 && values[2] != 0;
}

// Turns the table's counting from 1 into locations counted from 0: FPC 1, PIC 1, port 5 becomes
// module 0, PIC 0, port 4. Ports without a complete row keep what the base driver gave them.
void PlaceEthernetPorts(const SNMP_Snapshot &table, InterfaceList *interfaces)
{
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      uint32_t fpc, pic, port;
      if (iface->type != IF_TYPE_ETHERNET || !ChassisPlace(table, iface->index, &fpc, &pic, &port))
         continue;
      iface->isPhysicalPort = true;
      iface->location.module = fpc - 1;
      iface->location.pic = pic - 1;
      iface->location.port = port - 1;
   }
}

// Has to run after PlaceEthernetPorts, because the search for a parent compares against the
// locations set there. The logical interface gets only a parent index; its own location is not
// touched, and without a match the parent index stays as it was.
void LinkLogicalInterfaces(const SNMP_Snapshot &table, InterfaceList *interfaces)
{
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      uint32_t fpc, pic, port;
      if (iface->type != IF_TYPE_PROP_VIRTUAL || !ChassisPlace(table, iface->index, &fpc, &pic, &port))
         continue;
      InterfacePhysicalLocation location;
      location.module = fpc - 1;
      location.pic = pic - 1;
      location.port = port - 1;
      const InterfaceInfo *parent = interfaces->findByPhysicalLocation(location);
      if (parent != nullptr)
         iface->parentIndex = parent->index;
   }
}
} // namespace

// Returns null only when the base driver gives no list. An unreadable chassis table costs just the
// port places and parent links.
InterfaceList *JuniperDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG_JUNIPER, 5, L"getInterfaces: call to NetworkDeviceDriver::getInterfaces failed");
      return nullptr;
   }
   // Done before the chassis table is read, so the marks are there even if that read fails.
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (IsInternalServiceInterface(iface->name))
      {
         iface->excludeFromTopology = true;
         ovlog_debug_tag(DEBUG_TAG_JUNIPER, 5, L"getInterfaces: marking internal service interface \"%ls\" as excluded from topology",
                         iface->name);
      }
   }
   // One snapshot serves both passes, so the lookups for each interface need no requests of their
   // own.
   std::unique_ptr<SNMP_Snapshot> table(SNMP_Snapshot::create(context->getSNMPTransport(), L".1.3.6.1.4.1.2636.3.3.2.1"));
   if (table == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG_JUNIPER, 5, L"getInterfaces: cannot create snapshot of chassis table");
      return interfaces;
   }
   PlaceEthernetPorts(*table, interfaces);
   LinkLogicalInterfaces(*table, interfaces);
   return interfaces;
}
