// Forwarding database and bridge ports of IOS-style devices, which show
// each VLAN's bridge tables only through that VLAN's community or context:
// every VLAN is read in turn, and the transport gets its own access back.
#include "cisco.h"
#include "vlan-access.h"

#include <ovlog.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>
#include <ovsrv-vlan.h>

#include <functional>
#include <iterator>
#include <memory>

namespace
{
const uint32_t FDB_ADDRESS_COLUMN[] = {1, 3, 6, 1, 2, 1, 17, 4, 3, 1, 1};
const uint32_t BASE_PORT_IFINDEX_COLUMN[] = {1, 3, 6, 1, 2, 1, 17, 1, 4, 1, 2};

// The port (element 12) and ifIndex of a dot1dBasePortIfIndex row.
BridgePort BridgePortOf(const SNMP_Variable &v)
{
   BridgePort bp;
   bp.portNumber = (v.getName().length() >= 12) ? v.getName().getElement(11) : 0;
   bp.ifIndex = v.getValueAsUInt();
   return bp;
}

// Reads port and status of the walked address's row; learned, management
// and accepted entries on a known port join the database.
void AddFdbEntry(SNMP_Transport *transport, const SNMP_Variable &address, uint16_t vlanId, StructArray<ForwardingDatabaseEntry> *fdb)
{
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   SNMP_ObjectId oid(address.getName());
   oid.changeElement(10, 2);
   request.bindVariable(new SNMP_Variable(oid));
   oid.changeElement(10, 3);
   request.bindVariable(new SNMP_Variable(oid));
   SNMP_PDU *rawResponse = nullptr;
   if (transport->doRequest(&request, &rawResponse) != SNMP_ERR_SUCCESS)
      return;
   std::unique_ptr<SNMP_PDU> response(rawResponse);
   if (response->getNumVariables() < 2)
      return;
   uint32_t port = response->getVariable(0)->getValueAsUInt();
   int32_t status = response->getVariable(1)->getValueAsInt();
   if (port == 0 || (status != 3 && status != 5 && status != 6))
      return;
   ForwardingDatabaseEntry entry = {};
   entry.bridgePort = port;
   entry.ifIndex = 0;
   BYTE mac[6] = {};
   address.getRawValue(mac, sizeof(mac));
   entry.macAddr = MacAddress(mac, 6);
   entry.vlanId = vlanId;
   entry.type = static_cast<uint16_t>(status);
   fdb->add(&entry);
}

bool HasUnresolvedEntries(const StructArray<ForwardingDatabaseEntry> &fdb, uint16_t vlanId)
{
   for (int i = 0; i < fdb.size(); i++)
   {
      const ForwardingDatabaseEntry *e = fdb.get(i);
      if (e->vlanId == vlanId && e->ifIndex == 0 && e->bridgePort != 0)
         return true;
   }
   return false;
}

// Gives this VLAN's entries the ifIndex of their bridge port.
void ResolveInterfaceIndexes(SNMP_Transport *transport, NObject *node, uint16_t vlanId, StructArray<ForwardingDatabaseEntry> *fdb)
{
   StructArray<BridgePort> ports;
   uint32_t rc = SnmpWalk(transport, BASE_PORT_IFINDEX_COLUMN, std::size(BASE_PORT_IFINDEX_COLUMN),
                          [&ports](SNMP_Variable *v)
                          {
                             BridgePort bp = BridgePortOf(*v);
                             ports.add(&bp);
                             return SNMP_ERR_SUCCESS;
                          });
   if (rc != SNMP_ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG_FDB, 5,
                      L"CiscoDeviceDriver::getForwardingDatabase(%ls [%u]): cannot read dot1dBasePortTable in VLAN %u, leaving interface "
                      L"indexes unresolved",
                      NodeName(node), NodeId(node), vlanId);
      return;
   }
   int candidates = 0, resolved = 0;
   for (int i = 0; i < fdb->size(); i++)
   {
      ForwardingDatabaseEntry *e = fdb->get(i);
      if (e->vlanId != vlanId || e->ifIndex != 0)
         continue;
      candidates++;
      for (int j = 0; j < ports.size(); j++)
      {
         if (ports.get(j)->portNumber == e->bridgePort)
         {
            e->ifIndex = ports.get(j)->ifIndex;
            resolved++;
            break;
         }
      }
   }
   ovlog_debug_tag(DEBUG_TAG_FDB, 5,
                   L"CiscoDeviceDriver::getForwardingDatabase(%ls [%u]): %d of %d entries resolved to interface index in VLAN %u",
                   NodeName(node), NodeId(node), resolved, candidates, vlanId);
}

// Reads one VLAN's addresses; false when the walk was ended by shutdown.
bool ReadVlanFdb(SNMP_Transport *transport, NObject *node, uint16_t vlanId, StructArray<ForwardingDatabaseEntry> *fdb)
{
   int before = fdb->size();
   uint32_t rc = SnmpWalk(
       transport, FDB_ADDRESS_COLUMN, std::size(FDB_ADDRESS_COLUMN),
       [transport, vlanId, fdb](SNMP_Variable *v)
       {
          AddFdbEntry(transport, *v, vlanId, fdb);
          return SNMP_ERR_SUCCESS;
       },
       false, true);
   if (rc == SNMP_ERR_ABORTED)
      return false;
   if (rc != SNMP_ERR_SUCCESS)
      ovlog_debug_tag(DEBUG_TAG_FDB, 5, L"CiscoDeviceDriver::getForwardingDatabase(%ls [%u]): cannot read FDB in VLAN %u", NodeName(node),
                      NodeId(node), vlanId);
   else
      ovlog_debug_tag(DEBUG_TAG_FDB, 5,
                      L"CiscoDeviceDriver::getForwardingDatabase(%ls [%u]): %d entries read from dot1dTpFdbTable in VLAN %u",
                      NodeName(node), NodeId(node), fdb->size() - before, vlanId);
   if (HasUnresolvedEntries(*fdb, vlanId))
      ResolveInterfaceIndexes(transport, node, vlanId, fdb);
   return true;
}

// Adds a mapping unless its ifIndex or its port is already mapped; a
// different partner is logged as a conflict.
int MergeBridgePort(NObject *node, uint16_t vlanId, const BridgePort &bp, StructArray<BridgePort> *map)
{
   for (int i = 0; i < map->size(); i++)
   {
      const BridgePort *known = map->get(i);
      if (known->ifIndex == bp.ifIndex && known->portNumber == bp.portNumber)
         return 0;
      if (known->ifIndex == bp.ifIndex)
      {
         ovlog_debug_tag(DEBUG_TAG_FDB, 4,
                         L"CiscoDeviceDriver::getBridgePorts(%ls [%u]): bridge port %u in VLAN %u maps to ifIndex %u which is already "
                         L"mapped from bridge port %u",
                         NodeName(node), NodeId(node), bp.portNumber, vlanId, bp.ifIndex, known->portNumber);
         return 0;
      }
      if (known->portNumber == bp.portNumber)
      {
         ovlog_debug_tag(DEBUG_TAG_FDB, 4,
                         L"CiscoDeviceDriver::getBridgePorts(%ls [%u]): conflicting mapping for bridge port %u in VLAN %u (ifIndex %u, "
                         L"already mapped to ifIndex %u)",
                         NodeName(node), NodeId(node), bp.portNumber, vlanId, bp.ifIndex, known->ifIndex);
         return 0;
      }
   }
   map->add(&bp);
   return 1;
}

// Adds one VLAN's mappings; a VLAN that cannot be read is only skipped.
bool ReadVlanBridgePorts(SNMP_Transport *transport, NObject *node, uint16_t vlanId, StructArray<BridgePort> *map)
{
   int added = 0;
   uint32_t rc = SnmpWalk(transport, BASE_PORT_IFINDEX_COLUMN, std::size(BASE_PORT_IFINDEX_COLUMN),
                          [node, vlanId, map, &added](SNMP_Variable *v)
                          {
                             added += MergeBridgePort(node, vlanId, BridgePortOf(*v), map);
                             return SNMP_ERR_SUCCESS;
                          });
   if (rc != SNMP_ERR_SUCCESS)
      ovlog_debug_tag(DEBUG_TAG_FDB, 5, L"CiscoDeviceDriver::getBridgePorts(%ls [%u]): cannot read dot1dBasePortTable in VLAN %u",
                      NodeName(node), NodeId(node), vlanId);
   else
      ovlog_debug_tag(DEBUG_TAG_FDB, 5, L"CiscoDeviceDriver::getBridgePorts(%ls [%u]): %d mappings read from dot1dBasePortTable in VLAN %u",
                      NodeName(node), NodeId(node), added, vlanId);
   return true;
}

// Hands each VLAN of the list to read in its own view, in list order, until
// read says stop (false); the transport's own access is back afterwards.
bool ForEachVlanView(SNMP_Transport *transport, const VlanList &vlans, const std::function<bool(uint16_t)> &read)
{
   VlanAccess access(transport);
   for (int i = 0; i < vlans.size(); i++)
   {
      auto vlanId = static_cast<uint16_t>(vlans.get(i)->getVlanId());
      access.switchTo(vlanId);
      if (!read(vlanId))
         return false;
   }
   return true;
}
} // namespace

StructArray<ForwardingDatabaseEntry> *CiscoDeviceDriver::getForwardingDatabase(DeviceContext *context, NObject *node,
                                                                               DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   StructArray<ForwardingDatabaseEntry> *fdb = NetworkDeviceDriver::getForwardingDatabase(context, node, driverData);
   if (fdb == nullptr || transport == nullptr)
      return fdb;
   std::unique_ptr<VlanList> vlans(getVlans(context, node, driverData));
   if (vlans == nullptr)
      return fdb;

   if (ForEachVlanView(transport, *vlans, [transport, node, fdb](uint16_t vlanId) { return ReadVlanFdb(transport, node, vlanId, fdb); }))
      return fdb;
   delete fdb;
   return nullptr;
}

StructArray<BridgePort> *CiscoDeviceDriver::getBridgePorts(DeviceContext *context, NObject *node, DriverData *driverData)
{
   StructArray<BridgePort> *map = NetworkDeviceDriver::getBridgePorts(context, node, driverData);
   if (map == nullptr)
      map = new StructArray<BridgePort>();
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return map;
   std::unique_ptr<VlanList> vlans(getVlans(context, node, driverData));
   if (vlans == nullptr)
      return map;

   ForEachVlanView(transport, *vlans,
                   [transport, node, map](uint16_t vlanId) { return ReadVlanBridgePorts(transport, node, vlanId, map); });
   return map;
}
