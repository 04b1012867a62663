// The scheduled handling of unbound tunnels that stayed idle too long:
// reset, an event (repeated after each further idle period), a bind to a
// matching node, or a new node created for the tunnel.
#include "../comm/inbound-agent-tunnel.h"
#include "ovcore-nodes-tunnel-binding.h"

#include <ovcore-classes-roots.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-events-builder.h>
#include <ovcore-kernel-thread-pools.h>
#include <ovcore-nodes-newnode.h>
#include <ovcore-nodes-node.h>
#include <ovcore-nodes-unbound-tunnels.h>
#include <ovcore-objects-index.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>

#include <ovlog.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovthread.h>
#include <ovthreadpool.h>

#include <cstring>
#include <ctime>

enum UnboundTunnelAction : int
{
   RESET_TUNNEL = 0,
   GENERATE_EVENT = 1,
   BIND_TO_EXISTING_NODE = 2,
   BIND_OR_CREATE_NODE = 3
};

static const uint32_t NODE_CREATION_CHECK_DELAY = 60000;
static const int NODE_CREATION_CHECKS = 36;

static bool HasSameHardwareId(const Node &node, const AgentTunnel &tunnel)
{
   NodeHardwareId tunnelHardwareId(tunnel.getHardwareId(), 20);
   return node.getHardwareId().equals(tunnelHardwareId);
}

static bool IsHardwareIdSet(const AgentTunnel &tunnel)
{
   static const uint8_t NONE[20] = {};
   return memcmp(tunnel.getHardwareId(), NONE, sizeof(NONE)) != 0;
}

static bool IsFreeForTunnel(Node *node)
{
   return node->getTunnelId().isNull() || !IsTunnelBoundToNode(node->getId());
}

static std::shared_ptr<Node> FindFirstNode(const std::function<bool(Node *)> &match)
{
   std::unique_ptr<SharedObjectArray<NetObj>> nodes =
       g_idxNodeById.getObjects([&match](NetObj *object) { return match(static_cast<Node *>(object)); });
   std::shared_ptr<Node> first;
   for (int i = 0; i < nodes->size(); i++)
      if ((first == nullptr) || (nodes->get(i)->getId() < first->getId()))
         first = std::static_pointer_cast<Node>(nodes->getShared(i));
   return first;
}

static bool IsNameOfNode(const wchar_t *name, Node *node)
{
   return (name != nullptr) && (*name != 0) &&
          ((wcscasecmp(name, node->getPrimaryHostName()) == 0) || (wcscasecmp(name, node->getName()) == 0));
}

// The node's own agent must report the tunnel's version and names.
static bool AgentConfirmsTunnel(Node *node, const InboundAgentTunnel &tunnel)
{
   if (!(node->getCapabilities() & NC_IS_NATIVE_AGENT))
      return true;
   std::shared_ptr<AgentConnectionEx> connection = node->getAgentConnection();
   if (connection == nullptr)
      return true;
   struct
   {
      const wchar_t *metric;
      const wchar_t *expected;
      const wchar_t *format;
   } checks[] = {
       {L"Agent.Version", tunnel.getAgentVersion(),
        L"Agent version mismatch (%ls != %ls) for node %ls [%d] and unbound tunnel from %ls (%ls)"},
       {L"System.Hostname", tunnel.getSystemName(),
        L"System name mismatch (%ls != %ls) for node %ls [%d] and unbound tunnel from %ls (%ls)"},
       {L"System.FQDN", tunnel.getHostname(), L"Host name mismatch (%ls != %ls) for node %ls [%d] and unbound tunnel from %ls (%ls)"},
   };
   for (const auto &check : checks)
   {
      wchar_t value[256] = L"";
      connection->getParameter(check.metric, value, 256);
      const wchar_t *expected = (check.expected != nullptr) ? check.expected : L"";
      if (wcscmp(value, expected) != 0)
      {
         ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, check.format, value, expected, node->getName(), static_cast<int>(node->getId()),
                         tunnel.displayName(), tunnel.getAddress().toString().cstr());
         return false;
      }
   }
   return true;
}

static std::shared_ptr<Node> FindMatchingNode(const InboundAgentTunnel &tunnel)
{
   String peerText = tunnel.getAddress().toString();
   std::shared_ptr<Node> node = FindFirstNode(
       [&](Node *n) {
          return IsFreeForTunnel(n) && !n->getAgentId().isNull() && (n->getAgentId() == tunnel.getAgentId()) &&
                 HasSameHardwareId(*n, tunnel);
       });
   if (node != nullptr)
   {
      ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"Found matching node %ls [%d] for unbound tunnel from %ls (%ls) using agent ID and hardware ID",
                      node->getName(), static_cast<int>(node->getId()), tunnel.displayName(), peerText.cstr());
      return node;
   }
   if (IsHardwareIdSet(tunnel))
   {
      node = FindFirstNode([&](Node *n) { return IsFreeForTunnel(n) && HasSameHardwareId(*n, tunnel); });
      if (node != nullptr)
      {
         ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"Found matching node %ls [%d] for unbound tunnel from %ls (%ls) using hardware ID",
                         node->getName(), static_cast<int>(node->getId()), tunnel.displayName(), peerText.cstr());
         return node;
      }
   }
   bool zoning = IsServerFlagSet(AF_ENABLE_ZONING);
   node = FindFirstNode(
       [&](Node *n)
       {
          if (!n->getTunnelId().isNull() || (zoning && (n->getZoneUIN() != tunnel.getZoneUIN())))
             return false;
          if (!tunnel.getAddress().equals(n->getPrimaryIpAddress()) && !IsNameOfNode(tunnel.getHostname(), n) &&
              !IsNameOfNode(tunnel.getSystemName(), n))
             return false;
          return AgentConfirmsTunnel(n, tunnel);
       });
   if (node != nullptr)
      ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"Found matching node %ls [%d] for unbound tunnel from %ls (%ls)", node->getName(),
                      static_cast<int>(node->getId()), tunnel.displayName(), peerText.cstr());
   return node;
}

static void CompleteTunnelNodeCreation(std::shared_ptr<Node> node)
{
   for (int i = 0; (i < NODE_CREATION_CHECKS) && node->getTunnelId().isNull(); i++)
      ThreadSleepMs(5000);
   if (node->getTunnelId().isNull())
   {
      ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"Tunnel was not re-established after binding for new node %ls [%d]", node->getName(),
                      static_cast<int>(node->getId()));
      return;
   }
   node->setMgmtStatus(true);
   node->requestConfigurationPoll();
   ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"Node creation completed (%ls [%d])", node->getName(), static_cast<int>(node->getId()));
}

static void LinkUnderNewNodesContainer(const std::shared_ptr<Node> &node)
{
   wchar_t containerName[64];
   ConfigReadStr(L"AgentTunnels.NewNodesContainer", containerName, 64, L"New Tunnel Nodes");
   std::shared_ptr<NetObj> container = FindObjectByName(containerName, OBJECT_CONTAINER);
   if ((container == nullptr) || !NetObj::linkObjects(container, node))
      NetObj::linkObjects(g_infrastructureServiceRoot, node);
}

static void CreateNodeForTunnel(const std::shared_ptr<InboundAgentTunnel> &tunnel)
{
   String peer = tunnel->getAddress().toString();
   ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"Creating new node for tunnel %u from %ls (%ls)", tunnel->getId(), tunnel->displayName(),
                   peer.cstr());
   NewNodeData data(InetAddress::INVALID);
   if (tunnel->getSystemName() != nullptr)
      wcsncpy(data.name, tunnel->getSystemName(), 63);
   data.zoneUIN = tunnel->getZoneUIN();
   data.creationFlags = NEW_NODE_CREATE_UNMANAGED;
   data.origin = NODE_ORIGIN_AGENT_TUNNEL;
   data.agentId = tunnel->getAgentId();
   std::shared_ptr<Node> node = PollNewNode(&data, nullptr);
   if (node == nullptr)
   {
      ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"Cannot create new node for tunnel %u", tunnel->getId());
      tunnel->shutdown();
      return;
   }
   LinkUnderNewNodesContainer(node);
   uint32_t rcc = BindAgentTunnel(tunnel->getId(), node->getId(), 0, MAP_CERTIFICATE_BY_SUBJECT);
   ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"Bind tunnel %u to new node %ls [%d]: RCC = %u", tunnel->getId(), node->getName(),
                   static_cast<int>(node->getId()), rcc);
   if (rcc != RCC_SUCCESS)
   {
      tunnel->shutdown();
      node->deleteObject();
      return;
   }
   ThreadPoolScheduleRelative(g_mainThreadPool, NODE_CREATION_CHECK_DELAY, CompleteTunnelNodeCreation, node);
}

static void BindToMatchingNode(const std::shared_ptr<InboundAgentTunnel> &tunnel, int action)
{
   std::shared_ptr<Node> node = FindMatchingNode(*tunnel);
   if (node == nullptr)
   {
      if (action == BIND_OR_CREATE_NODE)
         CreateNodeForTunnel(tunnel);
      return;
   }
   String peer = tunnel->getAddress().toString();
   ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"Binding tunnel %u from %ls (%ls) to existing node %ls [%d]", tunnel->getId(),
                   tunnel->displayName(), peer.cstr(), node->getName(), static_cast<int>(node->getId()));
   uint32_t rcc = BindAgentTunnel(tunnel->getId(), node->getId(), 0, MAP_CERTIFICATE_BY_SUBJECT);
   ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"Bind tunnel %u to existing node %ls [%d]: RCC = %u", tunnel->getId(), node->getName(),
                   static_cast<int>(node->getId()), rcc);
   if (rcc != RCC_SUCCESS)
      tunnel->shutdown();
}

static void ReportUnboundTunnel(InboundAgentTunnel *tunnel, int timeout)
{
   EventBuilder event(SYS_UNBOUND_TUNNEL, ServerEventSourceId());
   AddTunnelEventParameters(event, *tunnel);
   event.param(L"idleTimeout", static_cast<int32_t>(timeout)).post();
   tunnel->restartIdlePeriod();
}

void ProcessUnboundTunnels()
{
   int timeout = ConfigReadInt(L"AgentTunnels.UnboundTunnelTimeout", 3600);
   if (timeout < 0)
      return;
   int64_t now = time(nullptr);
   std::vector<std::shared_ptr<InboundAgentTunnel>> expired;
   for (const auto &tunnel : GetUnboundTunnels())
   {
      tunnel->debugPrintf(9, L"Checking tunnel from %ls (%ls): state=%d, startTime=%lld", tunnel->displayName(),
                          tunnel->getAddress().toString().cstr(), tunnel->getState(), static_cast<long long>(tunnel->getConnectionTime()));
      if ((tunnel->getState() == AGENT_TUNNEL_STATE_UNBOUND) && !tunnel->isResetPending() && (now >= tunnel->getConnectionTime() + timeout))
         expired.push_back(tunnel);
   }
   ovlog_debug_tag(TUNNEL_DEBUG_TAG, 8, L"%d unbound tunnels with expired idle timeout", static_cast<int>(expired.size()));
   int action = ConfigReadInt(L"AgentTunnels.UnboundTunnelTimeoutAction", RESET_TUNNEL);
   for (const auto &tunnel : expired)
   {
      ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"Processing timeout for unbound tunnel from %ls (%ls) - action=%d", tunnel->displayName(),
                      tunnel->getAddress().toString().cstr(), action);
      switch (action)
      {
      case RESET_TUNNEL:
         tunnel->shutdown();
         break;
      case GENERATE_EVENT:
         ReportUnboundTunnel(tunnel.get(), timeout);
         break;
      case BIND_TO_EXISTING_NODE:
      case BIND_OR_CREATE_NODE:
         BindToMatchingNode(tunnel, action);
         break;
      default:
         break;
      }
   }
}

void ProcessUnboundTunnelsTask(const std::shared_ptr<ScheduledTaskParameters> &)
{
   ProcessUnboundTunnels();
}
