// The requests that set up a TCP proxy session: the checks of the caller's
// rights, the choice of the proxy node (a node, a zone's proxy, a node's
// effective TCP or VNC proxy), the agent channel opened at once and the
// token answered.
#include "tcp-proxy-session.h"
#include "tcp-proxy.h"
#include "websocket-sessions.h"

#include <ovcore-classes-zone.h>
#include <ovcore-nodes-node-flags.h>
#include <ovcore-nodes-node.h>
#include <ovcore-nodes-proxies.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-security-audit.h>
#include <ovcore-security-system-rights.h>

#include <ovlog.h>
#include <ovsrv-agent-errors.h>

#define DEBUG_TAG L"restapi.tcpproxy"

namespace
{
constexpr int64_t MAX_PORT = 65535;

int Refuse(Context *context, int status, const char *reason)
{
   context->setErrorResponse(reason);
   return status;
}

bool HasTcpProxyRight(const Context *context)
{
   return (context->getUserId() == 0) || ((context->getSystemAccessRights() & SYSTEM_ACCESS_SETUP_TCP_PROXY) != 0);
}

// The node whose agent opens the connection: the relay itself, or the
// proxy a zone offers now; null for a zone without one. *status is set
// for a relay of another class.
std::shared_ptr<Node> ProxyNodeOf(const std::shared_ptr<NetObj> &relay, int *status)
{
   if (relay->getObjectClass() == OBJECT_NODE)
      return std::static_pointer_cast<Node>(relay);
   if (relay->getObjectClass() != OBJECT_ZONE)
   {
      *status = 400;
      return nullptr;
   }
   *status = 503;
   return std::static_pointer_cast<Node>(FindObjectById(static_cast<Zone &>(*relay).getProxyNodeId(nullptr, false), OBJECT_NODE));
}

// Opens the channel through the proxy's agent and enters the session under
// a new token; answers the token or the failure.
int SetupTcpProxySession(Context *context, uint32_t nodeId, uint32_t proxyId, InetAddress address, int64_t port,
                         bool allowControlMessages)
{
   if (!HasTcpProxyRight(context))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"TCP proxy setup denied for user %u: no SYSTEM_ACCESS_SETUP_TCP_PROXY right", context->getUserId());
      return Refuse(context, 403, "Access denied - no TCP proxy permission");
   }
   // Never cut down to 16 bits: 65558 would name port 22.
   if ((port < 1) || (port > MAX_PORT))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"TCP proxy setup failed: port not specified");
      return Refuse(context, 400, "Port not specified");
   }

   std::shared_ptr<NetObj> target, relay;
   if (proxyId != 0)
   {
      target = FindObjectById(proxyId);
      relay = target;
   }
   else
   {
      target = FindObjectById(nodeId, OBJECT_NODE);
      if (target != nullptr)
      {
         auto node = std::static_pointer_cast<Node>(target);
         address = node->getPrimaryIpAddress();
         relay = FindObjectById(node->getEffectiveTcpProxy());
      }
   }
   if ((target == nullptr) || (relay == nullptr))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"TCP proxy setup failed: invalid object ID (proxyId=%u, nodeId=%u)", proxyId, nodeId);
      return Refuse(context, 404, "Invalid object ID");
   }
   if (!target->checkAccessRights(context->getUserId(), OBJECT_ACCESS_CONTROL))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"TCP proxy setup denied for user %u: no control access to object %u", context->getUserId(),
                      target->getId());
      return Refuse(context, 403, "Access denied - no control access to object");
   }

   int status = 0;
   std::shared_ptr<Node> proxyNode = ProxyNodeOf(relay, &status);
   if ((proxyNode == nullptr) && (status == 400))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"TCP proxy setup failed: object %u is not a node or zone", relay->getId());
      return Refuse(context, 400, "Invalid proxy object type");
   }
   if (proxyNode == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"TCP proxy setup failed: zone %ls has no available proxy nodes", relay->getName());
      return Refuse(context, 503, "No proxy node available");
   }

   wchar_t addressText[64];
   address.toString(addressText);
   ovlog_debug_tag(DEBUG_TAG, 4, L"Setting up TCP proxy to %ls:%u via node %ls [%u]", addressText, static_cast<uint32_t>(port),
                   proxyNode->getName(), proxyNode->getId());
   std::shared_ptr<AgentConnectionEx> connection = proxyNode->createAgentConnection();
   if (connection == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"TCP proxy setup failed: cannot connect to agent on node %ls [%u]", proxyNode->getName(),
                      proxyNode->getId());
      return Refuse(context, 502, "Cannot connect to agent");
   }

   auto session = std::make_unique<TcpProxyWebSocketSession>(connection, context->getUserId(), allowControlMessages);
   uint32_t rcc = session->openChannel(address, static_cast<uint16_t>(port));
   if (rcc != ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"TCP proxy setup failed: agent error %u", rcc);
      return Refuse(context, 502, "Agent connection failed");
   }
   uint32_t channelId = session->channelId();
   uuid token = g_tcpProxySessions.add(std::move(session), WebSocketTokensNow());

   WriteAuditLog(L"SYSCFG", true, context->getUserId(), context->getWorkstation(), 0, proxyNode->getId(),
                 L"Created TCP proxy session to %ls port %u via %ls [%u] (WebSocket pending)", addressText, static_cast<uint32_t>(port),
                 proxyNode->getName(), proxyNode->getId());
   ovlog_debug_tag(DEBUG_TAG, 3, L"TCP proxy session token created for %ls:%u via node %ls [%u] (channel %u)", addressText,
                   static_cast<uint32_t>(port), proxyNode->getName(), proxyNode->getId(), channelId);

   char tokenText[64];
   token.toStringA(tokenText);
   json_t *answer = json_pack("{sssiss+}", "token", tokenText, "expiresIn", 30, "wsUrl", "/v1/tcp-proxy/", tokenText);
   context->setJsonResponse(answer);
   json_decref(answer);
   return 201;
}
} // namespace

int H_TcpProxyCreate(Context *context)
{
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
      return Refuse(context, 400, "Missing or invalid JSON body");
   InetAddress address;
   const char *addressText = json_string_value(json_object_get(request, "address"));
   if (addressText != nullptr)
      address = InetAddress::parse(addressText);
   return SetupTcpProxySession(context, static_cast<uint32_t>(GetJsonInteger(request, "nodeId")),
                               static_cast<uint32_t>(GetJsonInteger(request, "proxyId")), address, GetJsonInteger(request, "port"),
                               GetJsonBoolean(request, "allowControlMessages"));
}

int H_ObjectRemoteControl(Context *context)
{
   uint32_t objectId = context->getPlaceholderValueAsUInt32(L"object-id", 0);
   if (objectId == 0)
      return 400;
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if (object == nullptr)
      return 404;
   if (object->getObjectClass() != OBJECT_NODE)
      return 400;
   if (!object->checkAccessRights(context->getUserId(), OBJECT_ACCESS_READ | OBJECT_ACCESS_CONTROL))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Remote control request denied for user %u: no read/control access to object %u", context->getUserId(),
                      objectId);
      return Refuse(context, 403, "Access denied - no read/control access to object");
   }
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
      return Refuse(context, 400, "Missing or invalid JSON body");

   auto node = std::static_pointer_cast<Node>(object);
   bool allowControlMessages = GetJsonBoolean(request, "allowControlMessages");
   if ((node->getCapabilities() & NC_IS_LOCAL_VNC) != 0)
      return SetupTcpProxySession(context, 0, node->getId(), InetAddress::LOOPBACK, node->getVncPort(), allowControlMessages);
   return SetupTcpProxySession(context, node->getId(), node->getEffectiveProxy(ProxyKind::VNC), node->getPrimaryIpAddress(),
                               node->getVncPort(), allowControlMessages);
}
