// An access point's status poll: the state its bridge or controller reports, down through a
// disappearance grace period, and otherwise an ICMP ping, directly or through a zone proxy.
#include "poll-tags.h"

#include "ovcore-classes-accesspoint.h"

#include "ovcore-classes-wirelessdomain.h"
#include "ovcore-classes-zone.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-events.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovping.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvflags.h>

#include <cwchar>
#include <cwctype>


// The highest round trip time, in milliseconds, that a proxy's ping metric
// gives for an answer; above it the target did not answer.
static constexpr long PING_ANSWERED_LIMIT = 9999;

void AccessPoint::statusPollFromController(ClientSession *session, uint32_t requestId, Node *controller, SNMP_Transport *transport,
                                           WirelessControllerBridge *bridge)
{
   m_pollRequestor = session;
   m_pollRequestId = requestId;
   sendPollerMsg(L"   Starting status poll on access point %ls\r\n", name);
   sendPollerMsg(L"      Current access point status is %ls\r\n", GetStatusAsText(getStatus(), true));

   const wchar_t *source = (bridge != nullptr) ? L"bridge" : L"controller";
   const wchar_t *sourceText = (bridge != nullptr) ? L"bridge interface" : L"controller";
   AccessPointState state = AP_UNKNOWN;
   if (bridge != nullptr)
   {
      std::shared_ptr<WirelessDomain> domain = getWirelessDomain();
      StructArray<RadioInterfaceInfo> radios = getRadioInterfaces();
      SharedString serial = getSerialNumber();
      state = bridge->getAccessPointState(domain.get(), getIndex(), getMacAddress(), getPrimaryIpAddress(),
                                          serial.cstr(), radios);
   }
   else if (controller != nullptr)
   {
      state = controller->getAccessPointState(this, transport, getRadioInterfaces());
   }

   if (state != AP_UNKNOWN)
   {
      ovlog_debug_tag(STATUS_POLL_TAG, 6, L"AccessPoint::statusPoll(%ls [%u]): get state %ls from %ls", name, id, GetAPStateAsText(state),
                      source);
      sendPollerMsg(L"      State reported by %ls is %ls\r\n", sourceText, GetAPStateAsText(state));
   }
   else if (getGracePeriodStart() != 0)
   {
      state = AP_DOWN;
   }
   else
   {
      ovlog_debug_tag(STATUS_POLL_TAG, 6, L"AccessPoint::statusPoll(%ls [%u]): unable to get AP state from %ls", name, id, source);
      sendPollerMsg(L"\x7Fw      Unable to get AP state from %ls\r\n", sourceText);
      if ((bridge == nullptr) && getPrimaryIpAddress().isValid())
         state = stateFromPing(controller);
   }

   updateState(state);
   sendPollerMsg(L"      Access point status after poll is %ls\r\n", GetStatusAsText(getStatus(), true));
   sendPollerMsg(L"   Finished status poll on access point %ls\r\n", name);
   // The session belongs to the domain's poll, which may end it afterwards.
   m_pollRequestor = nullptr;
   m_pollRequestId = 0;
}

// A ping alone never raises an access point that is not down; an answer
// brings back the state a down one had before.
AccessPointState AccessPoint::stateFromPing(Node *controller)
{
   AccessPointState answered = (getApState() == AP_DOWN) ? getPrevState() : AP_UNKNOWN;
   InetAddress address = getPrimaryIpAddress();
   int32_t zoneUIN = (controller != nullptr) ? controller->getZoneUIN() : 0;
   if (IsServerFlagSet(AF_ENABLE_ZONING) && (zoneUIN != 0))
   {
      std::shared_ptr<Zone> zone = FindZoneByUIN(zoneUIN);
      uint32_t proxyId = (zone != nullptr) ? zone->getAvailableProxyNodeId(this) : 0;
      if (proxyId != 0)
         return pingThroughProxy(proxyId, address, answered);
   }
   return pingDirectly(address, answered);
}

// The answer is the round trip time in milliseconds as a whole number.
static bool ParsePingAnswer(const wchar_t *text, long *value)
{
   wchar_t *end;
   *value = wcstol(text, &end, 10);
   return (*end == 0) && ((*text == 0) || iswdigit(*text));
}

AccessPointState AccessPoint::pingThroughProxy(uint32_t proxyId, const InetAddress &address, AccessPointState answered)
{
   sendPollerMsg(L"      Starting ICMP ping via proxy\r\n");
   ovlog_debug_tag(STATUS_POLL_TAG, 7, L"AccessPoint::StatusPoll(%ls [%u]): ping via proxy [%u]", name, id, proxyId);
   std::shared_ptr<Node> proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
   if ((proxy == nullptr) || !(proxy->getCapabilities() & NC_IS_NATIVE_AGENT) || (proxy->getState() & DCSF_UNREACHABLE))
   {
      ovlog_debug_tag(STATUS_POLL_TAG, 7, L"AccessPoint::statusPoll(%ls [%u]): proxy node not available", name, id);
      sendPollerMsg(L"\x7F"
                    L"e      ICMP proxy not available\r\n");
      return AP_UNKNOWN;
   }
   ovlog_debug_tag(STATUS_POLL_TAG, 7, L"AccessPoint::StatusPoll(%ls [%u]): proxy node found: %ls", name, id, proxy->getName());
   std::shared_ptr<AgentConnectionEx> connection = proxy->createAgentConnection();
   if (connection == nullptr)
   {
      ovlog_debug_tag(STATUS_POLL_TAG, 7, L"AccessPoint::statusPoll(%ls [%u]): cannot connect to agent on proxy node", name, id);
      sendPollerMsg(L"\x7F"
                    L"e      Unable to establish connection with proxy node\r\n");
      return AP_UNKNOWN;
   }

   AccessPointState state = AP_UNKNOWN;
   wchar_t metric[128], answer[64];
   swprintf(metric, 128, L"Icmp.Ping(%ls)", address.toString().cstr());
   uint32_t rcc = connection->getParameter(metric, answer, 64);
   long rtt;
   if ((rcc == ERR_UNKNOWN_METRIC) || (rcc == ERR_UNSUPPORTED_METRIC))
   {
      ovlog_debug_tag(STATUS_POLL_TAG, 5,
                      L"AccessPoint::StatusPoll(%ls [%u]): ICMP ping metric is not supported by proxy agent (PING subagent may not be loaded)",
                      name, id);
      sendPollerMsg(L"\x7Fw      ICMP ping metric is not supported by proxy agent (PING subagent may not be loaded)\r\n");
   }
   else if (rcc == ERR_SUCCESS)
   {
      ovlog_debug_tag(STATUS_POLL_TAG, 7, L"AccessPoint::StatusPoll(%ls [%u]): proxy response: \"%ls\"", name, id, answer);
      if (ParsePingAnswer(answer, &rtt))
      {
         if (rtt <= PING_ANSWERED_LIMIT)
         {
            sendPollerMsg(L"\x7F"
                          L"e      responded to ICMP ping\r\n");
            state = answered;
         }
         else
         {
            sendPollerMsg(L"\x7F"
                          L"e      no response to ICMP ping\r\n");
            state = AP_DOWN;
         }
      }
   }
   connection->disconnect();
   return state;
}

AccessPointState AccessPoint::pingDirectly(const InetAddress &address, AccessPointState answered)
{
   sendPollerMsg(L"      Starting ICMP ping\r\n");
   ovlog_debug_tag(STATUS_POLL_TAG, 7, L"AccessPoint::statusPoll(%ls [%u]): calling IcmpPing on %ls, timeout=%u, size=%d", name, id,
                   address.toString().cstr(), g_icmpPingTimeout, static_cast<int>(g_icmpPingSize));
   uint32_t result = IcmpPing(address, 3, g_icmpPingTimeout, nullptr, g_icmpPingSize, false);
   AccessPointState state;
   if (result != 0)
   {
      sendPollerMsg(L"\x7F"
                    L"e      no response to ICMP ping\r\n");
      state = AP_DOWN;
   }
   else
   {
      sendPollerMsg(L"\x7F"
                    L"e      responded to ICMP ping\r\n");
      state = answered;
   }
   ovlog_debug_tag(STATUS_POLL_TAG, 7, L"AccessPoint::StatusPoll(%ls [%u]): ping result %d, state=%d", name, id, static_cast<int>(result),
                   static_cast<int>(state));
   return state;
}
