// The node's internal communication topology: a small map of the paths the
// server reaches the node by, directly or through its zone's proxies, its
// agent tunnel and the proxies of each access method.
#include "ovcore-classes-zone.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects.h"
#include "ovcore-topology-map-objects.h"
#include "node-access-internal.h"

#include <ovsrvflags.h>

#include <cwchar>

// Draws the paths by which the server reaches a node, walking from node to proxy recursively. Each
// call adds its node, links the zone proxies, then the agent tunnel or agent proxy, then the ICMP,
// SNMP and SSH proxies, and last a direct link to the server's node for what no proxy covers.
// checkProxyAndLink draws one proxy and calls back into it with the same map and root, so the map
// is the state the levels share, and the links in it keep a path from being walked twice.
void Node::populateInternalCommunicationTopologyMap(NetworkMapObjectList *map, uint32_t rootId, bool proxyHop, bool expandProxiesFully)
{
   // The walk came back to where it started: two nodes that proxy for
   // each other would loop.
   if ((map->getObjectCount() > 0) && (rootId == id))
      return;
   map->addObject(id);

   bool zoning = IsServerFlagSet(AF_ENABLE_ZONING) && (m_zoneUIN != 0);
   if (zoning)
   {
      std::shared_ptr<Zone> zone = FindZoneByUIN(m_zoneUIN);
      if (zone != nullptr)
      {
         IntegerArray<uint32_t> proxies = zone->getAllProxyNodes();
         for (int i = 0; i < proxies.size(); i++)
            NodeAccessSteps::checkProxyAndLink(*this, map, rootId, proxies.get(i), LINK_TYPE_ZONE_PROXY, L"Zone proxy", expandProxiesFully);
      }
   }

   uint32_t serverNode = FindLocalMgmtNode();
   StringBuffer unproxied;
   if (!getTunnelId().isNull())
   {
      if (serverNode != 0)
      {
         map->addObject(serverNode);
         map->linkObjects(id, 0, nullptr, serverNode, 0, nullptr, L"Agent tunnel", LINK_TYPE_AGENT_TUNNEL);
      }
   }
   else if (!NodeAccessSteps::checkProxyAndLink(*this, map, rootId, getEffectiveProxy(ProxyKind::AGENT), LINK_TYPE_AGENT_PROXY,
                                                L"Agent proxy", expandProxiesFully))
   {
      unproxied.append(L"Agent ");
   }

   if (!proxyHop && (wcscmp(getPrimaryHostName().cstr(), L"0.0.0.0") != 0))
   {
      if (!NodeAccessSteps::checkProxyAndLink(*this, map, rootId, getEffectiveProxy(ProxyKind::ICMP), LINK_TYPE_ICMP_PROXY, L"ICMP proxy",
                                              expandProxiesFully))
         unproxied.append(L"ICMP ");
      if (!NodeAccessSteps::checkProxyAndLink(*this, map, rootId, getEffectiveProxy(ProxyKind::SNMP), LINK_TYPE_SNMP_PROXY, L"SNMP proxy",
                                              expandProxiesFully))
         unproxied.append(L"SNMP ");
      if (!NodeAccessSteps::checkProxyAndLink(*this, map, rootId, getEffectiveProxy(ProxyKind::SSH), LINK_TYPE_SSH_PROXY, L"SSH proxy",
                                              expandProxiesFully))
         unproxied.append(L"SSH");
      if (unproxied.isEmpty())
         return;
   }

   if (serverNode == 0)
      return;
   // With zoning on, a server node in another zone gets no direct link; a server node that cannot
   // be found does not prevent one.
   if (IsServerFlagSet(AF_ENABLE_ZONING))
   {
      std::shared_ptr<NetObj> server = FindObjectById(serverNode, OBJECT_NODE);
      if ((server != nullptr) && (static_cast<Node &>(*server).getZoneUIN() != m_zoneUIN))
         return;
   }
   map->addObject(serverNode);
   // The label names the methods without a proxy: if only SSH goes through one, it reads "Agent
   // ICMP SNMP ".
   map->linkObjects(id, 0, nullptr, serverNode, 0, nullptr, proxyHop ? L"Direct" : unproxied.cstr(), LINK_TYPE_NORMAL);
}

bool NodeAccessSteps::checkProxyAndLink(Node &node, NetworkMapObjectList *map, uint32_t rootId, uint32_t proxyId, uint32_t linkType,
                                        const wchar_t *linkName, bool expandProxiesFully)
{
   // False makes the caller count the method as direct, which also holds when the server's own
   // node is the proxy.
   if ((proxyId == 0) || (proxyId == g_dwMgmtNode))
      return false;
   if (IsServerFlagSet(AF_ENABLE_ZONING) && (node.m_zoneUIN != 0) && (linkType != LINK_TYPE_ZONE_PROXY))
   {
      // Zone proxies are drawn once, with their own link type.
      std::shared_ptr<Zone> zone = FindZoneByUIN(node.m_zoneUIN);
      if ((zone != nullptr) && zone->isProxyNode(proxyId))
         return false;
   }
   auto proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
   // The link is added before the recursion, so a cycle that does not pass the root ends at a link
   // already drawn.
   if ((proxy != nullptr) && (proxyId != node.id) && (map->getLink(node.id, proxyId, static_cast<int>(linkType)) == nullptr))
   {
      map->addObject(proxyId);
      map->linkObjects(node.id, 0, nullptr, proxyId, 0, nullptr, linkName, static_cast<int>(linkType));
      // Without full expansion the proxy is walked as a hop, which leaves out its own ICMP, SNMP
      // and SSH proxies.
      proxy->populateInternalCommunicationTopologyMap(map, rootId, !expandProxiesFully, expandProxiesFully);
   }
   // True even if nothing was drawn because the proxy is unknown or already linked: the method
   // still does not count as direct.
   return true;
}
