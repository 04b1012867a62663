// What the classes ask of a node, answered by the node's own methods.
#include "ovcore-nodes-classes-access.h"

#include "ovcore-classes-node-access.h"
#include "ovcore-nodes-node.h"

static const Node &NodeOfObject(const NetObj &object)
{
   return static_cast<const Node &>(object);
}

static Node &NodeOfObject(NetObj &object)
{
   return static_cast<Node &>(object);
}

static uint64_t CapabilitiesOfNode(const NetObj &node)
{
   return NodeOfObject(node).getCapabilities();
}

static MacAddress MacAddressInArpCacheOfNode(NetObj &node, const InetAddress &address)
{
   return NodeOfObject(node).findMacAddressInArpCache(address);
}

static void ScheduleAgentSyncOfNode(NetObj &node)
{
   NodeOfObject(node).scheduleDataCollectionSyncWithAgent();
}

static std::shared_ptr<AgentConnectionEx> ZoneProxyConnectionOfNode(NetObj &node, bool validate)
{
   return NodeOfObject(node).acquireProxyConnection(ZONE_PROXY, validate);
}

static std::shared_ptr<AgentConnectionEx> IcmpProxyConnectionOfNode(NetObj &node)
{
   return NodeOfObject(node).acquireProxyConnection(ICMP_PROXY);
}

static uint32_t EffectiveSnmpProxyOfNode(const NetObj &node, bool backup)
{
   return NodeOfObject(node).getEffectiveProxy(ProxyKind::SNMP, backup ? ProxySelection::BACKUP : ProxySelection::PRIMARY);
}

static void InvalidateLinkLayerNeighborOfNode(NetObj &node, uint32_t ifIndex)
{
   NodeOfObject(node).invalidateLinkLayerNeighbor(ifIndex);
}

static DataCollectionError IcmpStatisticOfNode(const NetObj &node, const wchar_t *metric, IcmpStatFunction function, wchar_t *buffer,
                                               size_t size)
{
   return NodeOfObject(node).getIcmpStatistic(metric, function, buffer, size);
}

void InstallClassesNodeAccess()
{
   SetNodeAccess({CapabilitiesOfNode, MacAddressInArpCacheOfNode, ScheduleAgentSyncOfNode, ZoneProxyConnectionOfNode,
                  IcmpProxyConnectionOfNode, EffectiveSnmpProxyOfNode, InvalidateLinkLayerNeighborOfNode, IcmpStatisticOfNode});
}
