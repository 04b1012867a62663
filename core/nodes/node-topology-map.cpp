// The layer-2 topology map around a node, for network maps and for the
// ad-hoc request of clients, which is cached for a while per radius.
#include "ovcore-classes-interface.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-l2-topology.h"
#include "ovcore-topology-map-objects.h"
#include "ovcore-topology-radius.h"

#include <ovrcc.h>

// An SNMP node with a layer-2 capability that has no neighbour list yet:
// its map would show it alone although it has neighbours.
static bool IsLayer2DataMissing(const std::shared_ptr<LinkLayerNeighbors> &neighbors, uint64_t capabilities)
{
   return (neighbors == nullptr) && (capabilities & NC_IS_SNMP) && (capabilities & (NC_IS_BRIDGE | NC_IS_CDP | NC_IS_NDP | NC_IS_LLDP));
}

// The layer-2 map around the node out to radius hops (outside 1..255:
// "Topology.DefaultDiscoveryRadius"). The ad-hoc one is cached for
// "Topology.AdHocRequest.ExpirationTime" seconds per radius and layer-1
// switch. Both refuse an SNMP switch that has had no topology poll
// yet (the ad-hoc one with RCC_NO_L2_TOPOLOGY_SUPPORT).
std::shared_ptr<NetworkMapObjectList> Node::getAndUpdateL2Topology(uint32_t *rcc, int radius, bool useL1Topology)
{
   time_t expiration = ConfigReadInt(L"Topology.AdHocRequest.ExpirationTime", 900);
   radius = EffectiveTopologyRadius(radius);
   uint64_t capabilities = getCapabilities();
   {
      LockGuard guard(m_topology.lock);
      time_t now = time(nullptr);
      if ((m_topology.l2Topology != nullptr) && (m_topology.l2TopologyBuildTime + expiration >= now) && (m_topology.l2TopologyUsesL1 == useL1Topology) &&
          (m_topology.l2TopologyRadius == radius))
         return m_topology.l2Topology;
      if (IsLayer2DataMissing(m_topology.linkLayerNeighbors, capabilities))
      {
         m_topology.l2Topology.reset();
         *rcc = RCC_NO_L2_TOPOLOGY_SUPPORT;
         return nullptr;
      }
   }
   auto topology = std::make_shared<NetworkMapObjectList>();
   BuildL2Topology(topology.get(), this, nullptr, radius, true, useL1Topology, false);
   LockGuard guard(m_topology.lock);
   m_topology.l2Topology = topology;
   m_topology.l2TopologyBuildTime = time(nullptr);
   m_topology.l2TopologyRadius = radius;
   m_topology.l2TopologyUsesL1 = useL1Topology;
   return topology;
}

std::shared_ptr<NetworkMapObjectList> Node::buildL2Topology(int radius, bool includeEndNodes, bool useL1Topology,
                                                            bool includeWirelessClients, NetworkMap *map)
{
   uint64_t capabilities = getCapabilities();
   {
      LockGuard guard(m_topology.lock);
      if (IsLayer2DataMissing(m_topology.linkLayerNeighbors, capabilities))
         return nullptr;
   }
   auto topology = std::make_shared<NetworkMapObjectList>();
   BuildL2Topology(topology.get(), this, map, EffectiveTopologyRadius(radius), includeEndNodes, useL1Topology, includeWirelessClients);
   return topology;
}

void Node::getL2Connections(uint32_t nodeId, ObjectArray<ObjLink> *links) const
{
   std::unique_ptr<SharedObjectArray<NetObj>> children(getChildren(OBJECT_INTERFACE));
   for (int i = 0; i < children->size(); i++)
   {
      auto iface = static_cast<Interface *>(children->get(i));
      if (iface->getPeerNodeId() == nodeId)
         links->add(new ObjLink{id, nodeId, iface->getId(), iface->getPeerInterfaceId(), String(), String(), String(), LINK_TYPE_NORMAL});
   }
}
