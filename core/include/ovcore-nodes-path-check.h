// What a node's status poll learns about the way to the node: the proxies
// its access methods went through (and whether each failed), and the
// network path check's verdict on why a silent node does not answer.
//
// Thread-safety: plain values, owned by the poll that fills them.
#pragma once

#include <ovstring.h>

#include <cstdint>

// Why a node is unreachable although its own checks only failed; the
// reason codes of SYS_NODE_UNREACHABLE.
enum NetworkPathFailureReason : int32_t
{
   PATH_FAILURE_NONE = 0,
   PATH_FAILURE_ROUTER_DOWN = 1,
   PATH_FAILURE_SWITCH_DOWN = 2,
   PATH_FAILURE_WIRELESS_AP_DOWN = 3,
   PATH_FAILURE_PROXY_NODE_DOWN = 4,
   PATH_FAILURE_PROXY_AGENT_UNREACHABLE = 5,
   PATH_FAILURE_VPN_TUNNEL_DOWN = 6,
   PATH_FAILURE_ROUTING_LOOP = 7,
   PATH_FAILURE_INTERFACE_DISABLED = 8,
   PATH_FAILURE_AGENT_TUNNEL_DISCONNECTED = 9
};

// "None", "Router down", ... "Agent tunnel disconnected"; "Unknown" past them.
const wchar_t *GetNetworkPathFailureReasonText(int32_t reason);

// The proxy nodes one status poll went through, at most four.
class StatusPollProxyEvidence
{
 public:
   static constexpr int MAX_ENTRIES = 4;

   // Id 0 is no proxy. A known id keeps its entry, and a failure once seen
   // stays; a new id beyond the fourth is dropped.
   void add(uint32_t proxyId, bool failed);
   int count() const { return m_count; }
   bool isEmpty() const { return m_count == 0; }
   uint32_t proxyId(int index) const { return m_entries[index].proxyId; }
   bool failed(int index) const { return m_entries[index].failed; }

 private:
   struct Entry
   {
      uint32_t proxyId;
      bool failed;
   };
   Entry m_entries[MAX_ENTRIES] = {};
   int32_t m_count = 0;
};

struct NetworkPathCheckResult
{
   bool rootCauseFound = false;
   int32_t reason = PATH_FAILURE_NONE;
   uint32_t rootCauseNodeId = 0;
   uint32_t rootCauseInterfaceId = 0;

   NetworkPathCheckResult() = default;
   NetworkPathCheckResult(int32_t failureReason, uint32_t nodeId, uint32_t interfaceId = 0)
       : rootCauseFound(true), reason(failureReason), rootCauseNodeId(nodeId), rootCauseInterfaceId(interfaceId)
   {
   }

   // The result as one sentence ("Intermediate switch sw1 is down"); an
   // object that no longer exists is named "UNKNOWN".
   String buildDescription() const;
};
