// A node's LLDP neighbours from its LLDP remote tables: each row's remote
// system and port resolved to a node and interface, and the local port
// worked out from the row, the node's own port table or, where the device's
// local port numbers cannot be trusted, the neighbour's remote table.
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-lldp.h"
#include "ovcore-topology-neighbors.h"

#include <ovlog.h>
#include <ovsrvndd.h>

#include <algorithm>

#define LLDP_TAG L"topology.lldp"

namespace
{
// One remote table row as raw values; missing columns stay null.
struct LLDPRemoteRow
{
   explicit LLDPRemoteRow(const LLDPRemoteTable &table, const SNMP_Variable &chassisVariable, bool lldpV2)
       : chassis(chassisVariable),
         chassisSubtype(LLDPRemoteTableColumn(table, chassisVariable, lldpV2, LLDPRemoteColumn::CHASSIS_ID_SUBTYPE)),
         portId(LLDPRemoteTableColumn(table, chassisVariable, lldpV2, LLDPRemoteColumn::PORT_ID)),
         portSubtype(LLDPRemoteTableColumn(table, chassisVariable, lldpV2, LLDPRemoteColumn::PORT_ID_SUBTYPE)),
         systemName(LLDPRemoteTableColumn(table, chassisVariable, lldpV2, LLDPRemoteColumn::SYSTEM_NAME)),
         portDescription(LLDPRemoteTableColumn(table, chassisVariable, lldpV2, LLDPRemoteColumn::PORT_DESCRIPTION)),
         localPortNumber(LLDPRemoteTableColumn(table, chassisVariable, lldpV2, LLDPRemoteColumn::LOCAL_PORT_NUM))
   {
   }

   bool complete() const { return (chassisSubtype != nullptr) && (portId != nullptr) && (portSubtype != nullptr) && (systemName != nullptr); }
   String trimmedSystemName() const { return systemName->getValueAsString().substring(0, 255).trimmed(); }

   std::shared_ptr<Node> findRemoteNode(const Node &node) const
   {
      return FindRemoteLldpNode(node, chassisSubtype->getValueAsUInt(), chassis.getValue(), chassis.getValueLength(),
                                trimmedSystemName().cstr());
   }

   // The port by its ID, else by its description as a name.
   std::shared_ptr<Interface> findPort(const Node &owner) const
   {
      std::shared_ptr<Interface> iface =
         FindRemoteInterface(owner, portSubtype->getValueAsUInt(), portId->getValue(), std::min<size_t>(portId->getValueLength(), 1024));
      if ((iface == nullptr) && (portDescription != nullptr))
         iface = owner.findInterfaceByName(portDescription->getValueAsString().trimmed().cstr());
      return iface;
   }

   const SNMP_Variable &chassis;
   const SNMP_Variable *chassisSubtype;
   const SNMP_Variable *portId;
   const SNMP_Variable *portSubtype;
   const SNMP_Variable *systemName;
   const SNMP_Variable *portDescription;
   const SNMP_Variable *localPortNumber;
};

struct LLDPCollection
{
   Node *node;
   LinkLayerNeighbors *neighbors;
   LLDPRemoteTableCache remoteTables;
};
}

static const wchar_t *MibName(bool lldpV2)
{
   return lldpV2 ? L"LLDP-V2-MIB" : L"LLDP-MIB";
}

static uint32_t FindLocalInterfaceOnRemoteNode(LLDPCollection *collection, Node *remoteNode, bool lldpV2)
{
   Node *node = collection->node;
   const LLDPRemoteTable *table = collection->remoteTables.get(remoteNode, lldpV2);
   if (table == nullptr)
   {
      ovlog_debug_tag(LLDP_TAG, 5, L"FindLocalInterfaceOnRemoteNode(%ls [%u]): cannot get %ls remote table from node %ls [%u]", node->getName(),
                      node->getId(), MibName(lldpV2), remoteNode->getName(), remoteNode->getId());
      return 0;
   }
   for (const auto &entry : *table)
   {
      if (!IsLLDPChassisIdVariable(entry.first, lldpV2))
         continue;
      LLDPRemoteRow row(*table, entry.second, lldpV2);
      if (!row.complete())
      {
         ovlog_debug_tag(LLDP_TAG, 5, L"FindLocalInterfaceOnRemoteNode(%ls [%u]): some OIDs are missing for base OID=\"%ls\":%ls%ls%ls%ls",
                         node->getName(), node->getId(), entry.first.c_str(), (row.chassisSubtype == nullptr) ? L" lldpRemChassisIdSubtype" : L"",
                         (row.portId == nullptr) ? L" lldpRemPortId" : L"", (row.portSubtype == nullptr) ? L" lldpRemPortIdSubtype" : L"",
                         (row.systemName == nullptr) ? L" lldpRemSysName" : L"");
         continue;
      }
      std::shared_ptr<Node> seen = row.findRemoteNode(*remoteNode);
      if ((seen == nullptr) || (seen->getId() != node->getId()))
         continue;
      ovlog_debug_tag(LLDP_TAG, 5, L"FindLocalInterfaceOnRemoteNode(%ls [%u]): found matching record in %ls remote table on node %ls [%u]",
                      node->getName(), node->getId(), MibName(lldpV2), remoteNode->getName(), remoteNode->getId());
      std::shared_ptr<Interface> iface = row.findPort(*node);
      if (iface != nullptr)
      {
         ovlog_debug_tag(LLDP_TAG, 5, L"FindLocalInterfaceOnRemoteNode(%ls [%u]): found interface %ls in %ls remote table on node %ls [%u]",
                         node->getName(), node->getId(), iface->getName(), MibName(lldpV2), remoteNode->getName(), remoteNode->getId());
         return iface->getIfIndex();
      }
   }
   return 0;
}

static uint32_t LocalPortOfRow(const LLDPRemoteRow &row, bool lldpV2)
{
   uint32_t port = (row.localPortNumber != nullptr) ? row.localPortNumber->getValueAsUInt() : 0;
   if (port != 0)
      return port;
   const SNMP_ObjectId &oid = row.chassis.getName();
   return lldpV2 ? oid.getElement(14) : oid.getElement(oid.length() - 2);
}

// The local index from the node's own data; sets *done when that answer
// stands without asking the neighbour.
static uint32_t FindLocalInterfaceFromNode(Node *node, uint32_t localPort, bool lldpV2, bool doRemoteLookup, bool *done)
{
   const wchar_t *mib = MibName(lldpV2);
   LLDP_LOCAL_PORT_INFO port;
   if (node->getLldpLocalPortInfo(localPort, &port))
   {
      ovlog_debug_tag(LLDP_TAG, 5, L"FindLocalInterfaceIndex(%ls [%u], %ls): found ifIndex=%u from local LLDP port info cache", node->getName(),
                      node->getId(), mib, port.ifIndex);
      if (port.ifIndex != 0)
      {
         *done = !doRemoteLookup;
         return port.ifIndex;
      }
   }
   else
   {
      ovlog_debug_tag(LLDP_TAG, 5, L"FindLocalInterfaceIndex(%ls [%u], %ls): port number %u not found in local LLDP port info cache",
                      node->getName(), node->getId(), mib, localPort);
      if (lldpV2)
      {
         *done = !doRemoteLookup;
         return localPort;
      }
   }
   NetworkDeviceDriver *driver = node->getDriver();
   bool usesIfIndex = (driver == nullptr) || driver->isLldpRemTableUsingIfIndex(node, node->getDriverData().get());
   if (!(node->getCapabilities() & NC_IS_BRIDGE) || usesIfIndex)
   {
      if (node->findInterfaceByIndex(localPort) != nullptr)
      {
         *done = !doRemoteLookup;
         return localPort;
      }
      ovlog_debug_tag(LLDP_TAG, 5, L"FindLocalInterfaceIndex(%ls [%u], %ls): cannot find interface with ifIndex=%u", node->getName(),
                      node->getId(), mib, localPort);
      return 0;
   }
   std::shared_ptr<Interface> iface = node->findBridgePort(localPort);
   if (iface == nullptr)
   {
      ovlog_debug_tag(LLDP_TAG, 5, L"FindLocalInterfaceIndex(%ls [%u], %ls): cannot find interface with dot1dBasePort=%u", node->getName(),
                      node->getId(), mib, localPort);
      return 0;
   }
   ovlog_debug_tag(LLDP_TAG, 5, L"FindLocalInterfaceIndex(%ls [%u], %ls): lookup bridge port: localPort=%u iface=%ls", node->getName(),
                   node->getId(), mib, localPort, iface->getName());
   *done = !doRemoteLookup;
   return iface->getIfIndex();
}

static uint32_t FindLocalInterfaceIndex(LLDPCollection *collection, const LLDPRemoteRow &row, bool lldpV2, Node *remoteNode,
                                        const Interface *remoteInterface)
{
   Node *node = collection->node;
   const wchar_t *mib = MibName(lldpV2);
   if (row.localPortNumber != nullptr)
      ovlog_debug_tag(LLDP_TAG, 5, L"FindLocalInterfaceIndex(%ls [%u], %ls): lldpRemLocalPortNum is available, value=%u", node->getName(),
                      node->getId(), mib, row.localPortNumber->getValueAsUInt());
   uint32_t localPort = LocalPortOfRow(row, lldpV2);
   uint32_t result = 0;
   if (localPort != 0)
   {
      NetworkDeviceDriver *driver = node->getDriver();
      bool doRemoteLookup = (driver != nullptr) && !driver->isValidLldpRemLocalPortNum(node, node->getDriverData().get());
      ovlog_debug_tag(LLDP_TAG, 5, L"FindLocalInterfaceIndex(%ls [%u], %ls): localPort=%u doRemoteLookup=%ls", node->getName(), node->getId(),
                      mib, localPort, doRemoteLookup ? L"true" : L"false");
      bool done = false;
      result = FindLocalInterfaceFromNode(node, localPort, lldpV2, doRemoteLookup, &done);
      if (done)
         return result;
   }
   else
   {
      ovlog_debug_tag(LLDP_TAG, 5, L"FindLocalInterfaceIndex(%ls [%u], %ls): localPort=%u doRemoteLookup=%ls", node->getName(), node->getId(),
                      mib, localPort, L"true");
   }
   if ((remoteNode == nullptr) || (remoteInterface == nullptr) || !(remoteNode->getCapabilities() & NC_IS_LLDP))
   {
      ovlog_debug_tag(LLDP_TAG, 5, L"FindLocalInterfaceIndex(%ls [%u], %ls): lldpRemLocalPortNum is invalid and remote interface is not known",
                      node->getName(), node->getId(), mib);
      return result;
   }
   ovlog_debug_tag(LLDP_TAG, 5,
                   L"FindLocalInterfaceIndex(%ls [%u], %ls): lldpRemLocalPortNum is invalid, attempt to find matching information on remote node %ls [%u]",
                   node->getName(), node->getId(), mib, remoteNode->getName(), remoteNode->getId());
   result = FindLocalInterfaceOnRemoteNode(collection, remoteNode, false);
   if ((result == 0) && (remoteNode->getCapabilities() & NC_LLDP_V2_MIB))
      result = FindLocalInterfaceOnRemoteNode(collection, remoteNode, true);
   ovlog_debug_tag(LLDP_TAG, 5, L"FindLocalInterfaceIndex(%ls [%u], %ls): ifLocal=%u after lookup on remote node", node->getName(),
                   node->getId(), mib, result);
   return result;
}

static void ProcessLLDPConnectionEntry(LLDPCollection *collection, const LLDPRemoteTable &table, const SNMP_Variable &chassis, bool lldpV2)
{
   Node *node = collection->node;
   const wchar_t *mib = MibName(lldpV2);
   LLDPRemoteRow row(table, chassis, lldpV2);
   if (!row.complete())
   {
      String id = String::toString(chassis.getValue(), std::min<size_t>(chassis.getValueLength(), 255));
      ovlog_debug_tag(LLDP_TAG, 5, L"ProcessLLDPConnectionEntry(%ls [%u], %ls): SNMP get failed for remote ID %ls", node->getName(),
                      node->getId(), mib, id.cstr());
      return;
   }
   std::shared_ptr<Node> remoteNode = row.findRemoteNode(*node);
   if (remoteNode != nullptr)
   {
      ovlog_debug_tag(LLDP_TAG, 5, L"ProcessLLDPConnectionEntry(%ls [%u], %ls): remoteNode=%ls [%u]", node->getName(), node->getId(), mib,
                      remoteNode->getName(), remoteNode->getId());
      std::shared_ptr<Interface> remoteInterface = FindRemoteInterface(
         *remoteNode, row.portSubtype->getValueAsUInt(), row.portId->getValue(), std::min<size_t>(row.portId->getValueLength(), 1024));
      if (remoteInterface == nullptr)
      {
         if (row.portDescription != nullptr)
         {
            String description = row.portDescription->getValueAsString().trimmed();
            ovlog_debug_tag(LLDP_TAG, 5, L"ProcessLLDPConnectionEntry(%ls [%u], %ls): FindRemoteInterface failed, lookup by description (\"%ls\")",
                            node->getName(), node->getId(), mib, description.cstr());
            remoteInterface = remoteNode->findInterfaceByName(description.cstr());
         }
         else
         {
            ovlog_debug_tag(LLDP_TAG, 5, L"ProcessLLDPConnectionEntry(%ls [%u], %ls): FindRemoteInterface failed and lldpRemPortDesc is not available",
                            node->getName(), node->getId(), mib);
         }
      }
      LL_NEIGHBOR_INFO info = {FindLocalInterfaceIndex(collection, row, lldpV2, remoteNode.get(), remoteInterface.get()),
                               (remoteInterface != nullptr) ? remoteInterface->getIfIndex() : 0, remoteNode->getId(), true, LL_PROTO_LLDP, false};
      collection->neighbors->addConnection(info);
      ovlog_debug_tag(LLDP_TAG, 5, L"ProcessLLDPConnectionEntry(%ls [%u], %ls): added connection: objectId=%u (node) ifRemote=%u ifLocal=%u",
                      node->getName(), node->getId(), mib, info.objectId, info.ifRemote, info.ifLocal);
      return;
   }
   std::shared_ptr<AccessPoint> accessPoint = FindRemoteLldpAccessPoint(*node, row.chassisSubtype->getValueAsUInt(), chassis.getValue(),
                                                                        chassis.getValueLength(), row.trimmedSystemName().cstr());
   if (accessPoint == nullptr)
   {
      ovlog_debug_tag(LLDP_TAG, 5, L"ProcessLLDPConnectionEntry(%ls [%u], %ls): remote node not found", node->getName(), node->getId(), mib);
      return;
   }
   LL_NEIGHBOR_INFO info = {FindLocalInterfaceIndex(collection, row, lldpV2, nullptr, nullptr), 1, accessPoint->getId(), true, LL_PROTO_LLDP, false};
   collection->neighbors->addConnection(info);
   ovlog_debug_tag(LLDP_TAG, 5, L"ProcessLLDPConnectionEntry(%ls [%u], %ls): added connection: objectId=%u (access point) ifLocal=%u",
                   node->getName(), node->getId(), mib, info.objectId, info.ifLocal);
}

static void ProcessLLDPRemoteTable(LLDPCollection *collection, bool lldpV2)
{
   const LLDPRemoteTable *table = collection->remoteTables.get(collection->node, lldpV2);
   if (table == nullptr)
      return;
   for (const auto &entry : *table)
   {
      if (IsLLDPChassisIdVariable(entry.first, lldpV2))
         ProcessLLDPConnectionEntry(collection, *table, entry.second, lldpV2);
   }
}

void AddLLDPNeighbors(Node *node, LinkLayerNeighbors *neighbors)
{
   if (!(node->getCapabilities() & NC_IS_LLDP))
      return;
   ovlog_debug_tag(LLDP_TAG, 5, L"Collecting LLDP topology information for node %ls [%u]", node->getName(), node->getId());
   LLDPCollection collection{node, neighbors, {}};
   ProcessLLDPRemoteTable(&collection, false);
   if (node->getCapabilities() & NC_LLDP_V2_MIB)
      ProcessLLDPRemoteTable(&collection, true);
   ovlog_debug_tag(LLDP_TAG, 5, L"Finished collecting LLDP topology information for node %ls [%u]", node->getName(), node->getId());
}
