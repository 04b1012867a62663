// What the classes ask of a node they hold only as a NetObj: the node's
// class lives in the layer above them, which installs the access at
// start-up (ovcore-nodes-classes-access.h). Until then a node has no
// capabilities, no ARP cache, no agent to synchronise, no proxy to hand out
// and no ICMP statistics.
//
// Thread-safety: installed on the start-up thread before any object exists
// and only read afterwards; each call is as safe as the node's own method
// it stands for.
#pragma once

#include "ovcore-comm-icmp-stats.h"
#include "ovcore-objects-collection-error.h"

#include <ovinetaddr.h>
#include <ovmacaddr.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class AgentConnectionEx;
class NetObj;

struct NodeAccess
{
   uint64_t (*capabilities)(const NetObj &node);
   MacAddress (*macAddressInArpCache)(NetObj &node, const InetAddress &address);
   void (*scheduleAgentSync)(NetObj &node);
   std::shared_ptr<AgentConnectionEx> (*zoneProxyConnection)(NetObj &node, bool validate);
   std::shared_ptr<AgentConnectionEx> (*icmpProxyConnection)(NetObj &node);
   // The node's SNMP proxy, its backup when backup is set; asking selects
   // one when the node has none.
   uint32_t (*effectiveSnmpProxy)(const NetObj &node, bool backup);
   // The node asks its neighbour on that port anew at its next topology poll.
   void (*invalidateLinkLayerNeighbor)(NetObj &node, uint32_t ifIndex);
   DataCollectionError (*icmpStatistic)(const NetObj &node, const wchar_t *metric, IcmpStatFunction function, wchar_t *buffer, size_t size);
};

void SetNodeAccess(const NodeAccess &access);

// Each object passed is a node (OBJECT_NODE).
uint64_t NodeCapabilities(const NetObj &node);
MacAddress FindMacAddressInNodeArpCache(NetObj &node, const InetAddress &address);
void ScheduleNodeAgentSync(NetObj &node);
std::shared_ptr<AgentConnectionEx> AcquireZoneProxyConnection(NetObj &node, bool validate);
std::shared_ptr<AgentConnectionEx> AcquireIcmpProxyConnection(NetObj &node);
uint32_t GetEffectiveSnmpProxy(const NetObj &node, bool backup);
void InvalidateNodeLinkLayerNeighbor(NetObj &node, uint32_t ifIndex);
DataCollectionError GetNodeIcmpStatistic(const NetObj &node, const wchar_t *metric, IcmpStatFunction function, wchar_t *buffer,
                                         size_t size);
