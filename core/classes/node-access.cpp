// The installed access of the classes to the nodes they hold as NetObj.
#include "ovcore-classes-node-access.h"

#include "ovcore-comm-agent-connection.h"

// Passes questions and orders about a NetObj on to functions held in one static table, so callers
// need only the NetObj and a declaration. The table starts with null entries, and each wrapper
// tests its own entry first: without one, it returns a fixed fallback or does nothing.
// SetNodeAccess has to run before real answers come, and as no lock guards the table, before other
// threads use the wrappers.
static NodeAccess s_access = {};

void SetNodeAccess(const NodeAccess &access)
{
   // Replaces the whole table, so an entry left null in the new one sends its wrapper back to the
   // fallback.
   s_access = access;
}

uint64_t NodeCapabilities(const NetObj &node)
{
   return (s_access.capabilities != nullptr) ? s_access.capabilities(node) : 0;
}

MacAddress FindMacAddressInNodeArpCache(NetObj &node, const InetAddress &address)
{
   return (s_access.macAddressInArpCache != nullptr) ? s_access.macAddressInArpCache(node, address) : MacAddress(static_cast<size_t>(6));
}

void ScheduleNodeAgentSync(NetObj &node)
{
   if (s_access.scheduleAgentSync != nullptr)
      s_access.scheduleAgentSync(node);
}

std::shared_ptr<AgentConnectionEx> AcquireZoneProxyConnection(NetObj &node, bool validate)
{
   return (s_access.zoneProxyConnection != nullptr) ? s_access.zoneProxyConnection(node, validate) : nullptr;
}

std::shared_ptr<AgentConnectionEx> AcquireIcmpProxyConnection(NetObj &node)
{
   return (s_access.icmpProxyConnection != nullptr) ? s_access.icmpProxyConnection(node) : nullptr;
}

uint32_t GetEffectiveSnmpProxy(const NetObj &node, bool backup)
{
   return (s_access.effectiveSnmpProxy != nullptr) ? s_access.effectiveSnmpProxy(node, backup) : 0;
}

void InvalidateNodeLinkLayerNeighbor(NetObj &node, uint32_t ifIndex)
{
   if (s_access.invalidateLinkLayerNeighbor != nullptr)
      s_access.invalidateLinkLayerNeighbor(node, ifIndex);
}

DataCollectionError GetNodeIcmpStatistic(const NetObj &node, const wchar_t *metric, IcmpStatFunction function, wchar_t *buffer, size_t size)
{
   // Without an entry the buffer stays unwritten, so a caller must look at the returned code
   // before reading it.
   return (s_access.icmpStatistic != nullptr) ? s_access.icmpStatistic(node, metric, function, buffer, size) : DCE_NOT_SUPPORTED;
}
