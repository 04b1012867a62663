// The layer-2 data a node keeps from its topology poll and the look-ups
// other subsystems make in it: VLAN port resolution, the neighbour sources
// (single MACs in the forwarding database, peers stored on interfaces),
// the neighbour list upkeep, the LLDP local port table and radio names.
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-topology-neighbors.h"
#include "ovcore-topology-paths.h"
#include "node-topology-internal.h"

#include <ovlog.h>
#include <ovsrv-vlan.h>
#include <ovsrvconsole.h>
#include <ovtext.h>

#include <algorithm>
#include <cstring>
#include <map>

#define DEBUG_TAG L"poll.topology"

static std::shared_ptr<Interface> FindVlanPort(const Node &node, int referenceMode, const VlanPortInfo &port)
{
   switch (referenceMode)
   {
   case VLAN_PRM_IFINDEX:
      return node.findInterfaceByIndex(port.portId);
   case VLAN_PRM_PHYLOC:
      return node.findInterfaceByLocation(port.location);
   case VLAN_PRM_BPORT:
      return node.findBridgePort(port.portId);
   default:
      return nullptr;
   }
}

void NodeTopologySteps::resolveVlanPorts(Node &node, VlanList *vlans)
{
   std::map<uint32_t, std::vector<uint32_t>> vlansOfInterface;
   for (int i = 0; i < vlans->size(); i++)
   {
      VlanInfo *vlan = vlans->get(i);
      for (int p = 0; p < vlan->getNumPorts(); p++)
      {
         std::shared_ptr<Interface> iface = FindVlanPort(node, vlan->getPortReferenceMode(), *vlan->getPort(p));
         if (iface == nullptr)
            continue;
         vlan->resolvePort(p, iface->getPhysicalLocation(), iface->getIfIndex(), iface->getId());
         vlansOfInterface[iface->getId()].push_back(static_cast<uint32_t>(vlan->getVlanId()));
      }
   }
   std::unique_ptr<SharedObjectArray<NetObj>> children(node.getChildren(OBJECT_INTERFACE));
   for (int i = 0; i < children->size(); i++)
   {
      auto iface = static_cast<Interface *>(children->get(i));
      auto found = vlansOfInterface.find(iface->getId());
      if (found == vlansOfInterface.end())
      {
         iface->updateVlans(nullptr);
         continue;
      }
      std::sort(found->second.begin(), found->second.end());
      auto ids = new IntegerArray<uint32_t>(static_cast<int>(found->second.size()), 16);
      for (uint32_t vlanId : found->second)
         ids->add(vlanId);
      iface->updateVlans(ids);
   }
}

void NodeTopologySteps::addHostConnections(Node &node, LinkLayerNeighbors *neighbors)
{
   std::shared_ptr<ForwardingDatabase> database = node.getSwitchForwardingDatabase();
   if (database == nullptr)
      return;
   ovlog_debug_tag(DEBUG_TAG, 5, L"Node::addHostConnections(%ls [%u]): FDB retrieved", node.name, node.id);
   std::unique_ptr<SharedObjectArray<NetObj>> children(node.getChildren(OBJECT_INTERFACE));
   for (int i = 0; i < children->size(); i++)
   {
      auto iface = static_cast<Interface *>(children->get(i));
      MacAddress mac;
      if (!database->isSingleMacOnPort(iface->getIfIndex(), &mac))
      {
         neighbors->addMultipointInterface(iface->getIfIndex());
         continue;
      }
      ovlog_debug_tag(DEBUG_TAG, 6, L"Node::addHostConnections(%ls [%u]): found single MAC %ls on interface %ls", node.name, node.id,
                      mac.toString().cstr(), iface->getName());
      std::shared_ptr<Interface> remote = FindInterfaceByMAC(mac);
      if (remote == nullptr)
         continue;
      ovlog_debug_tag(DEBUG_TAG, 6, L"Node::addHostConnections(%ls [%u]): found remote interface %ls [%u]", node.name, node.id,
                      remote->getName(), remote->getId());
      std::shared_ptr<Node> remoteNode = remote->getParentNode();
      if (remoteNode == nullptr)
         continue;
      if (remoteNode->getId() == node.id)
      {
         ovlog_debug_tag(DEBUG_TAG, 6, L"Node::addHostConnections(%ls [%u]): found own MAC address %ls", node.name, node.id,
                         mac.toString().cstr());
         continue;
      }
      neighbors->addConnection({iface->getIfIndex(), remote->getIfIndex(), remoteNode->getId(), true, LL_PROTO_FDB, false});
   }
}

void NodeTopologySteps::addExistingConnections(Node &node, LinkLayerNeighbors *neighbors)
{
   std::unique_ptr<SharedObjectArray<NetObj>> children(node.getChildren(OBJECT_INTERFACE));
   for (int i = 0; i < children->size(); i++)
   {
      auto iface = static_cast<Interface *>(children->get(i));
      if ((iface->getPeerNodeId() == 0) || (iface->getPeerInterfaceId() == 0))
         continue;
      std::shared_ptr<NetObj> peer = FindObjectById(iface->getPeerInterfaceId(), OBJECT_INTERFACE);
      if (peer == nullptr)
         continue;
      neighbors->addConnection({iface->getIfIndex(), static_cast<Interface &>(*peer).getIfIndex(), iface->getPeerNodeId(), true,
                                iface->getPeerDiscoveryProtocol(), true});
   }
}

void Node::invalidateLinkLayerNeighbor(uint32_t ifIndex)
{
   LockGuard guard(m_topology.lock);
   if (m_topology.linkLayerNeighbors == nullptr)
      return;
   auto neighbors = std::make_shared<LinkLayerNeighbors>();
   for (uint32_t port : m_topology.linkLayerNeighbors->multipointInterfaces())
      neighbors->addMultipointInterface(port);
   for (int i = 0; i < m_topology.linkLayerNeighbors->size(); i++)
   {
      const LL_NEIGHBOR_INFO *neighbor = m_topology.linkLayerNeighbors->getConnection(i);
      if (neighbor->ifLocal != ifIndex)
         neighbors->addConnection(*neighbor);
   }
   m_topology.linkLayerNeighbors = neighbors;
   ovlog_debug_tag(DEBUG_TAG, 5, L"Node::invalidateLinkLayerNeighbor(%ls [%u]): removed cached entry for ifIndex %u", name, id, ifIndex);
}

std::shared_ptr<ForwardingDatabase> Node::getSwitchForwardingDatabase() const
{
   LockGuard guard(m_topology.lock);
   return m_topology.forwardingDatabase;
}

void Node::setLinkLayerNeighbors(std::shared_ptr<LinkLayerNeighbors> neighbors)
{
   LockGuard guard(m_topology.lock);
   m_topology.linkLayerNeighbors = std::move(neighbors);
}

void Node::setSwitchForwardingDatabase(std::shared_ptr<ForwardingDatabase> database)
{
   LockGuard guard(m_topology.lock);
   m_topology.forwardingDatabase = std::move(database);
}

std::shared_ptr<VlanList> Node::getVlans() const
{
   LockGuard guard(m_topology.lock);
   return m_topology.vlans;
}

std::shared_ptr<LinkLayerNeighbors> Node::getLinkLayerNeighbors() const
{
   LockGuard guard(m_topology.lock);
   return m_topology.linkLayerNeighbors;
}

std::vector<OSPFArea> Node::getOspfAreas() const
{
   LockGuard guard(m_mutex);
   return m_ospf.areas;
}

std::vector<OSPFNeighbor> Node::getOspfNeighbors() const
{
   LockGuard guard(m_mutex);
   return m_ospf.neighbors;
}

uint32_t Node::getOspfRouterId() const
{
   LockGuard guard(m_mutex);
   return m_ospf.routerId;
}

void Node::setLldpLocalPorts(std::vector<LLDP_LOCAL_PORT_INFO> ports)
{
   LockGuard guard(m_mutex);
   m_topology.lldpLocalPorts = std::move(ports);
}

bool Node::getLldpLocalPortInfo(uint32_t idSubtype, const uint8_t *localId, size_t idLength, LLDP_LOCAL_PORT_INFO *port) const
{
   LockGuard guard(m_mutex);
   for (const LLDP_LOCAL_PORT_INFO &candidate : m_topology.lldpLocalPorts)
   {
      if ((candidate.localIdSubtype == idSubtype) && (candidate.localIdLength == idLength) &&
          (memcmp(candidate.localId, localId, idLength) == 0))
      {
         *port = candidate;
         return true;
      }
   }
   return false;
}

bool Node::getLldpLocalPortInfo(uint32_t portNumber, LLDP_LOCAL_PORT_INFO *port) const
{
   LockGuard guard(m_mutex);
   for (const LLDP_LOCAL_PORT_INFO &candidate : m_topology.lldpLocalPorts)
   {
      if (candidate.portNumber == portNumber)
      {
         *port = candidate;
         return true;
      }
   }
   return false;
}

void Node::showLLDPInfo(ServerConsole *console) const
{
   LockGuard guard(m_mutex);
   console->printf(L"\x1b[1m*\x1b[0m Node LLDP ID: %ls\n\n", m_lldpNodeId.cstr());
   console->write(L"\x1b[1m*\x1b[0m Local LLDP ports\n");
   if (m_topology.lldpLocalPorts.empty())
   {
      console->write(L"   No local LLDP port info\n");
      return;
   }
   console->write(L"   Port | ifIndex | ST | Len | Local ID                 | Description\n"
                  L"   -----+---------+----+-----+--------------------------+--------------------------------------\n");
   for (const LLDP_LOCAL_PORT_INFO &port : m_topology.lldpLocalPorts)
   {
      wchar_t localId[512];
      BinToStrW(port.localId, std::min<size_t>(port.localIdLength, 255), localId);
      console->printf(L"   %4u | %7u | %2u | %3d | %-24ls | %ls\n", port.portNumber, port.ifIndex, port.localIdSubtype,
                      static_cast<int>(port.localIdLength), localId, port.ifDescr);
   }
}

void Node::getRadioName(uint32_t rfIndex, wchar_t *buffer, size_t size) const
{
   buffer[0] = 0;
   LockGuard guard(m_mutex);
   if (m_inventory.radioInterfaces == nullptr)
      return;
   for (int i = 0; i < m_inventory.radioInterfaces->size(); i++)
   {
      const RadioInterfaceInfo *radio = m_inventory.radioInterfaces->get(i);
      if (radio->index == rfIndex)
      {
         wcslcpy(buffer, radio->name, size);
         return;
      }
   }
}
