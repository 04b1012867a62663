// The proxies a node is reached through, per access method, and the agent
// connections a node keeps while it serves as a proxy for others.
#include "ovcore-classes-zone.h"
#include "ovcore-nodes-clock.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects.h"
#include "ovcore-objects-lookup-address.h"
#include "node-access-internal.h"

#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvflags.h>

#include <atomic>
#include <chrono>

#define PROXY_DEBUG_TAG L"node.agent"

static std::atomic<time_t (*)()> s_nodesClock{nullptr};

time_t NodesNow()
{
   time_t (*clock)() = s_nodesClock.load();
   return (clock != nullptr) ? clock() : time(nullptr);
}

void SetNodesClock(time_t (*clock)())
{
   s_nodesClock.store(clock);
}

uint32_t NodeAccessSteps::proxySetting(const Node &node, ProxyKind kind)
{
   LockGuard guard(node.m_mutex);
   return node.m_proxies[kind];
}

void Node::setProxy(ProxyKind kind, uint32_t proxyId)
{
   LockGuard guard(m_mutex);
   m_proxies[kind] = proxyId;
}

// Called without the node's lock: the zone takes its own and the object
// index's, which come before a node's.
uint32_t NodeAccessSteps::resolveEffectiveProxy(const Node &node, uint32_t explicitProxyId, int32_t zoneUIN, ProxySelection selection,
                                                uint32_t defaultProxyId)
{
   uint32_t proxy = (selection == ProxySelection::BACKUP) ? 0 : explicitProxyId;
   if ((proxy == 0) && (zoneUIN != 0) && IsServerFlagSet(AF_ENABLE_ZONING))
   {
      std::shared_ptr<Zone> zone = FindZoneByUIN(zoneUIN);
      if (zone == nullptr)
         return 0;
      // The zone records its choice in the node's proxy slots, which are
      // written whole without the node's locks.
      auto self = const_cast<Node *>((&node));
      if (zone->isProxyNode(node.id))
         proxy = node.id;
      else if (selection == ProxySelection::AVAILABLE)
         proxy = zone->getAvailableProxyNodeId(self);
      else
         proxy = zone->getProxyNodeId(self, selection == ProxySelection::BACKUP);
   }
   return (proxy != 0) ? proxy : defaultProxyId;
}

// Without an explicit setting in zoning mode any zone, the default one
// included, serves: these channels have no direct form.
uint32_t NodeAccessSteps::availableZoneProxyOrServer(const Node &node)
{
   std::shared_ptr<Zone> zone = IsServerFlagSet(AF_ENABLE_ZONING) ? FindZoneByUIN(node.m_zoneUIN) : nullptr;
   uint32_t proxy = (zone != nullptr) ? zone->getAvailableProxyNodeId(const_cast<Node *>(&node)) : 0;
   return (proxy != 0) ? proxy : g_dwMgmtNode;
}

// The proxy node the node goes through for that access method (0:
// direct). An own setting wins except for BACKUP, which asks the zone
// only; without one, with zoning on, a proxy of its zone answers its own
// id (it proxies for itself over loopback), any other node gets the
// zone's choice. SSH, NETCONF and VNC fall back to the management node.
// The agent takes its own setting, else an available zone proxy unless
// the node is one itself. MQTT topics are read through the node's own
// setting, else (with zoning) an available proxy of its zone, else the
// management node, whatever the selection.
uint32_t Node::getEffectiveProxy(ProxyKind kind, ProxySelection selection) const
{
   uint32_t setting = NodeAccessSteps::proxySetting(*this, kind);
   switch (kind)
   {
      case ProxyKind::AGENT:
      {
         // A zone proxy reaches its own agent directly, not through itself.
         uint32_t proxy = NodeAccessSteps::resolveEffectiveProxy(*this, setting, m_zoneUIN, selection, 0);
         return (proxy != id) ? proxy : 0;
      }
      case ProxyKind::MQTT:
         return (setting != 0) ? setting : NodeAccessSteps::availableZoneProxyOrServer(*this);
      case ProxyKind::SSH:
      case ProxyKind::NETCONF:
      case ProxyKind::VNC:
         return NodeAccessSteps::resolveEffectiveProxy(*this, setting, m_zoneUIN, selection, g_dwMgmtNode);
      default:
         return NodeAccessSteps::resolveEffectiveProxy(*this, setting, m_zoneUIN, selection, 0);
   }
}

uint32_t Node::getEffectiveTcpProxy() const
{
   return NodeAccessSteps::availableZoneProxyOrServer(*this);
}

Node::~Node()
{
   for (ProxyConnectionSlot &slot : m_proxyConnections)
   {
      if (slot.connection != nullptr)
         slot.connection->disconnect();
   }
   if (m_agentLink.connection != nullptr)
      m_agentLink.connection->disconnect();
}

// Seconds to wait after the given number of consecutive failures.
static uint32_t ProxyReconnectDelay(uint32_t failureCount)
{
   if (failureCount == 0)
      return 0;
   return (failureCount > 6) ? 60 : (1u << (failureCount - 1));
}

// A kept connection that still answers, or none (dropped from the slot).
static void CheckKeptProxyConnection(ProxyConnectionSlot *slot, bool validate, const wchar_t *name, uint32_t nodeId, int type)
{
   if (!slot->connection->isConnected())
   {
      ovlog_debug_tag(PROXY_DEBUG_TAG, 4, L"Node::acquireProxyConnection(%ls [%u] type=%d): existing agent connection dropped", name,
                      nodeId, type);
      slot->connection.reset();
      return;
   }
   if (!validate)
      return;
   time_t idle = time(nullptr) - slot->connection->getLastMessageTime();
   if (idle <= 5)
   {
      ovlog_debug_tag(PROXY_DEBUG_TAG, 7, L"Node::acquireProxyConnection(%ls [%u] type=%d): skipping validation, last activity %d seconds ago",
                      name, nodeId, type, static_cast<int>(idle));
      return;
   }
   uint32_t rcc = slot->connection->nop();
   if (rcc == ERR_SUCCESS)
   {
      ovlog_debug_tag(PROXY_DEBUG_TAG, 6, L"Node::acquireProxyConnection(%ls [%u] type=%d): existing agent connection passed validation", name,
                      nodeId, type);
      return;
   }
   ovlog_debug_tag(PROXY_DEBUG_TAG, 4,
                   L"Node::acquireProxyConnection(%ls [%u] type=%d): existing agent connection failed validation (RCC=%u) and dropped", name,
                   nodeId, type, rcc);
   slot->connection->disconnect();
   slot->connection.reset();
}

// Called on the proxy node: its kept connection for that use, made anew
// when it is gone and the back-off has passed; empty when the slot stays
// locked 4 s, the agent does not answer or grants no master access.
// validate checks a kept connection idle for over 5 s with a keep-alive.
std::shared_ptr<AgentConnectionEx> Node::acquireProxyConnection(ProxyType type, bool validate)
{
   ProxyConnectionSlot &slot = m_proxyConnections[type];
   std::unique_lock<std::timed_mutex> lock(slot.lock, std::chrono::milliseconds(4000));
   if (!lock.owns_lock())
   {
      ovlog_debug_tag(PROXY_DEBUG_TAG, 5, L"Node::acquireProxyConnection(%ls [%u] type=%d): cannot acquire lock on proxy connection",
                      getName(), id, static_cast<int>(type));
      return nullptr;
   }
   if (slot.connection != nullptr)
      CheckKeptProxyConnection(&slot, validate, getName(), id, static_cast<int>(type));
   if (slot.connection != nullptr)
      return slot.connection;

   time_t now = NodesNow();
   if (now - slot.lastAttemptTime <= static_cast<time_t>(ProxyReconnectDelay(slot.failureCount)))
      return nullptr;
   std::shared_ptr<AgentConnectionEx> created = createAgentConnection();
   if ((created != nullptr) && created->isMasterAccess())
   {
      slot.connection = created;
      slot.lastAttemptTime = 0;
      slot.failureCount = 0;
      ovlog_debug_tag(PROXY_DEBUG_TAG, 4, L"Node::acquireProxyConnection(%ls [%u] type=%d): new agent connection created", getName(), id,
                      static_cast<int>(type));
      return created;
   }
   if (created != nullptr)
   {
      ovlog_debug_tag(PROXY_DEBUG_TAG, 5, L"Node::acquireProxyConnection(%ls [%u] type=%d): server does not have master access to agent",
                      getName(), id, static_cast<int>(type));
      created->disconnect();
   }
   else
   {
      ovlog_debug_tag(PROXY_DEBUG_TAG, 5, L"Node::acquireProxyConnection(%ls [%u] type=%d): cannot create new agent connection", getName(),
                      id, static_cast<int>(type));
   }
   slot.failureCount++;
   slot.lastAttemptTime = now;
   ovlog_debug_tag(PROXY_DEBUG_TAG, 5, L"Node::acquireProxyConnection(%ls [%u] type=%d): reconnect failure count %u, next attempt in %u seconds",
                   getName(), id, static_cast<int>(type), slot.failureCount, ProxyReconnectDelay(slot.failureCount));
   return nullptr;
}

std::shared_ptr<AgentConnection> Node::acquireWebServiceProxyConnection()
{
   return acquireProxyConnection(WEB_SERVICE_PROXY);
}

std::shared_ptr<AgentConnection> Node::acquireSnmpProxyConnection()
{
   return acquireProxyConnection(SNMP_PROXY);
}
