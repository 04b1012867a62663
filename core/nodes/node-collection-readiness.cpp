// Whether the protocols of a node's items are usable now: a protocol found
// unreachable or missing holds its items back, and an agent that cannot
// reach the device (no available proxy for it) or does not offer the cache
// mode collects nothing for the server.
#include "ovcore-datacoll-item.h"
#include "ovcore-nodes-node.h"

#include <iterator>

// What a node must have for one origin: a state bit that must be clear and
// a capability that must be set, with the reason logged for a skip.
struct ConnectivityCheck
{
   int origin;
   uint32_t unreachableState;
   uint64_t capability;
   const wchar_t *reason;
};

static constexpr ConnectivityCheck CONNECTIVITY_CHECKS[] = {
   {DCI_ORIGIN_AGENT, NSF_AGENT_UNREACHABLE, NC_IS_NATIVE_AGENT, L"agent is unreachable"},
   {DCI_ORIGIN_WINPERF, NSF_AGENT_UNREACHABLE, NC_IS_NATIVE_AGENT, L"agent is unreachable"},
   {DCI_ORIGIN_SNMP, NSF_SNMP_UNREACHABLE, NC_IS_SNMP, L"SNMP is unreachable"},
   {DCI_ORIGIN_SMCLP, NSF_SSH_UNREACHABLE, NC_IS_SSH, L"SSH is unreachable"},
   {DCI_ORIGIN_SSH, NSF_SSH_UNREACHABLE, NC_IS_SSH, L"SSH is unreachable"},
   {DCI_ORIGIN_MODBUS, NSF_MODBUS_UNREACHABLE, NC_IS_MODBUS_TCP, L"MODBUS is unreachable"},
   {DCI_ORIGIN_NETCONF, NSF_NETCONF_UNREACHABLE, NC_IS_NETCONF, L"NETCONF is unreachable"},
};

// The collector sends an origin's items through the node exactly when the
// node has a check for that origin.
static constexpr bool ChecksCoverTheNodeBoundOrigins()
{
   int checkedOrigins = 0;
   // DCI_ORIGIN_COMPUTED is the highest origin code.
   for (int origin = DCI_ORIGIN_INTERNAL; origin <= DCI_ORIGIN_COMPUTED; origin++)
   {
      bool checked = false;
      for (const ConnectivityCheck &check : CONNECTIVITY_CHECKS)
         checked = checked || (check.origin == origin);
      if (checked != IsNodeBoundOrigin(origin))
         return false;
      checkedOrigins += checked ? 1 : 0;
   }
   return checkedOrigins == static_cast<int>(std::size(CONNECTIVITY_CHECKS));
}
static_assert(ChecksCoverTheNodeBoundOrigins(), "every node-bound origin needs its connectivity check, and only those");

const wchar_t *Node::getUnreachableReason(int origin) const
{
   for (const ConnectivityCheck &check : CONNECTIVITY_CHECKS)
   {
      if (check.origin != origin)
         continue;
      uint32_t state = getState();
      if (state & DCSF_UNREACHABLE)
         return L"node is unreachable";
      if ((state & check.unreachableState) || !(getCapabilities() & check.capability))
         return check.reason;
      return nullptr;
   }
   return nullptr;
}

bool Node::canCacheOnAgent(int origin, bool namedSnmpAgent) const
{
   if ((origin == DCI_ORIGIN_SNMP) && ((getEffectiveProxy(ProxyKind::SNMP, ProxySelection::AVAILABLE) == 0) || namedSnmpAgent))
      return false;
   if ((origin == DCI_ORIGIN_MODBUS) && (getEffectiveProxy(ProxyKind::MODBUS, ProxySelection::AVAILABLE) == 0))
      return false;
   return !(getState() & NodeState::CacheModeNotSupported);
}
