// The sentence that names a network path check's root cause, and the short
// texts of its reasons.
#include "ovcore-objects-netobj.h"
#include "ovcore-nodes-path-check.h"
#include "ovcore-objects-lookup.h"

static const wchar_t *const s_pathFailureReasonTexts[] = {L"None",
                                                          L"Router down",
                                                          L"Switch down",
                                                          L"Wireless AP down",
                                                          L"Proxy node down",
                                                          L"Proxy agent unreachable",
                                                          L"VPN tunnel down",
                                                          L"Routing loop",
                                                          L"Interface disabled",
                                                          L"Agent tunnel disconnected"};

const wchar_t *GetNetworkPathFailureReasonText(int32_t reason)
{
   if ((reason < 0) || (reason >= static_cast<int32_t>(sizeof(s_pathFailureReasonTexts) / sizeof(s_pathFailureReasonTexts[0]))))
      return L"Unknown";
   return s_pathFailureReasonTexts[reason];
}

static String PathObjectName(uint32_t id)
{
   std::shared_ptr<NetObj> object = FindObjectById(id);
   return (object != nullptr) ? String(object->getName()) : String(L"UNKNOWN");
}

String NetworkPathCheckResult::buildDescription() const
{
   String node = PathObjectName(rootCauseNodeId);
   switch (reason)
   {
   case PATH_FAILURE_ROUTER_DOWN:
      return String::format(L"Intermediate router %ls is down", node.cstr());
   case PATH_FAILURE_SWITCH_DOWN:
      return String::format(L"Intermediate switch %ls is down", node.cstr());
   case PATH_FAILURE_WIRELESS_AP_DOWN:
      return String::format(L"Wireless access point %ls is down", node.cstr());
   case PATH_FAILURE_PROXY_NODE_DOWN:
      return String::format(L"Proxy node %ls is down", node.cstr());
   case PATH_FAILURE_PROXY_AGENT_UNREACHABLE:
      return String::format(L"Agent on proxy node %ls is unreachable", node.cstr());
   case PATH_FAILURE_VPN_TUNNEL_DOWN:
      return String::format(L"VPN tunnel %ls on node %ls is down", PathObjectName(rootCauseInterfaceId).cstr(), node.cstr());
   case PATH_FAILURE_ROUTING_LOOP:
      return String::format(L"Routing loop detected on intermediate router %ls", node.cstr());
   case PATH_FAILURE_INTERFACE_DISABLED:
      return String::format(L"Interface %ls on node %ls is disabled", PathObjectName(rootCauseInterfaceId).cstr(), node.cstr());
   case PATH_FAILURE_AGENT_TUNNEL_DISCONNECTED:
      return String::format(L"Agent tunnel of node %ls is disconnected", node.cstr());
   default:
      return String(L"Unknown reason");
   }
}
