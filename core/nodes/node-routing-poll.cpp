// The node's cached IP routing table: read from its agent or over SNMP,
// kept for 120 seconds, refreshed by the routing table poll and asked by
// layer-3 path tracing for the way out to a destination.
#include "ovcore-classes-interface.h"
#include "ovcore-comm-snmp.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-clock.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-topology-routes.h"
#include "node-topology-internal.h"

#include <ovlog.h>
#include <ovsnmp-transport.h>

// A cached table younger than this is not read again.
#define ROUTING_TABLE_FRESHNESS 120

static InetAddress FirstUnicastIPv4Address(const Interface &iface)
{
   InetAddressList addresses = iface.getIpAddressList();
   for (int i = 0; i < addresses.size(); i++)
   {
      const InetAddress &address = addresses.get(i);
      if ((address.getFamily() == AF_INET) && address.isValidUnicast())
         return address;
   }
   return InetAddress();
}

std::shared_ptr<RoutingTable> NodeTopologySteps::readRoutingTable(Node &node)
{
   std::shared_ptr<RoutingTable> table;
   if ((node.getCapabilities() & NC_IS_NATIVE_AGENT) && !(node.getFlags() & NF_DISABLE_AGENT))
   {
      std::shared_ptr<AgentConnectionEx> connection = node.getAgentConnection();
      if (connection != nullptr)
      {
         uint32_t configured = static_cast<uint32_t>(ConfigReadInt(L"Topology.RoutingTable.MaxSize", 4000));
         table = connection->getRoutingTable(node.getCustomAttributeAsUInt32(L"SysConfig:Topology.RoutingTable.MaxSize", configured));
      }
   }
   if ((table == nullptr) && (node.getCapabilities() & NC_IS_SNMP) && !(node.getFlags() & NF_DISABLE_SNMP))
   {
      std::unique_ptr<SNMP_Transport> transport = node.createSnmpTransport();
      if (transport != nullptr)
         table = SnmpGetRoutingTable(transport.get(), node);
   }
   if (table != nullptr)
      SortRoutingTable(table.get());
   return table;
}

// The cached table while it is at most 120 s old (NodesNow), else a
// fresh read that replaces it; a failed read gives none and keeps the
// old cache.
std::shared_ptr<RoutingTable> Node::getRoutingTable()
{
   {
      std::lock_guard<std::mutex> guard(m_topology.routingTableLock);
      if ((m_topology.routingTable != nullptr) && (NodesNow() - m_topology.routingTable->getTimestamp() <= ROUTING_TABLE_FRESHNESS))
         return m_topology.routingTable;
   }
   std::shared_ptr<RoutingTable> table = NodeTopologySteps::readRoutingTable(*this);
   if (table != nullptr)
   {
      std::lock_guard<std::mutex> guard(m_topology.routingTableLock);
      m_topology.routingTable = table;
   }
   return table;
}

std::shared_ptr<RoutingTable> Node::getCachedRoutingTable() const
{
   std::lock_guard<std::mutex> guard(m_topology.routingTableLock);
   return m_topology.routingTable;
}

void Node::routingTablePoll(PollerInfo *poller, ClientSession *, uint32_t)
{
   int64_t startTime;
   if (!BeginObjectPoll(*this, *this, routingTablePollState(), poller, nullptr, 0, &startTime))
      return;
   getRoutingTable();
   EndObjectPoll(*this, *this, routingTablePollState(), startTime);
}

bool Node::getOutwardInterface(const InetAddress &destination, InetAddress *sourceAddress, uint32_t *ifIndex)
{
   std::lock_guard<std::mutex> guard(m_topology.routingTableLock);
   if (m_topology.routingTable == nullptr)
   {
      ovlog_debug_tag(L"topology.ip", 6, L"Node::getOutwardInterface(%ls [%u]): no routing table", name, id);
      return false;
   }
   const ROUTE *route = SelectBestRoute(*m_topology.routingTable, destination);
   if (route == nullptr)
      return false;
   *ifIndex = route->ifIndex;
   std::shared_ptr<Interface> iface = findInterfaceByIndex(route->ifIndex);
   *sourceAddress = (iface != nullptr) ? FirstUnicastIPv4Address(*iface) : getPrimaryIpAddress();
   return true;
}
