// The node's primary link to its own agent: set up (through the node's
// tunnel, a server-opened one or direct), kept, and announced to the agent
// (server id, data collection configuration, environment, traps) and to
// the server modules; and the agent proxy of every new link.
#include "agent-link-address.h"
#include "agent-timeouts.h"
#include "ovcore-classes-zone.h"
#include "ovcore-comm-tunnels.h"
#include "ovcore-kernel-config.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-dblock.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-kernel-server-key.h"
#include "ovcore-nodes-clock.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-usable-address.h"
#include "node-agent-link-internal.h"

#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvflags.h>

#include <algorithm>

#define CONNECT_DEBUG_TAG L"node.agent"

// Unforced attempts after a failed one wait this long.
static constexpr time_t AGENT_RETRY_BLOCK_TIME = 30;

uint16_t Node::getAgentPort() const
{
   LockGuard guard(m_mutex);
   return m_agent.port;
}

void Node::setAgentPort(uint16_t port)
{
   LockGuard guard(m_mutex);
   m_agent.port = port;
}

String Node::getPlatformName() const
{
   LockGuard guard(m_mutex);
   return m_agentState.platformName;
}

void Node::setPlatformName(const wchar_t *platformName)
{
   LockGuard guard(m_mutex);
   m_agentState.platformName = platformName;
}

time_t Node::getLastAgentCommTime() const
{
   LockGuard guard(m_mutex);
   return m_agentState.lastCommTime;
}

void Node::setLastAgentCommTime(time_t commTime)
{
   LockGuard guard(m_mutex);
   m_agentState.lastCommTime = commTime;
}

bool Node::isAgentCompressionAllowed() const
{
   int16_t mode;
   {
      LockGuard guard(m_mutex);
      mode = m_agent.compressionMode;
   }
   if (mode != 0)
      return mode == 1;
   return g_agentDefaultCompressionMode == 1;
}

bool NodeAgentLinkSteps::setAgentProxy(Node &node, AgentConnectionEx *connection)
{
   uint32_t proxyId = node.getEffectiveProxy(ProxyKind::AGENT);
   if (proxyId == 0)
   {
      connection->setProxyNodeId(0);
      return true;
   }
   auto proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
   if (proxy == nullptr)
   {
      ovlog_debug_tag(CONNECT_DEBUG_TAG, 4, L"Node::setAgentProxy(%ls [%d]): cannot find proxy node [%d]", node.getName(),
                      static_cast<int>(node.id), static_cast<int>(proxyId));
      connection->setProxyNodeId(0);
      return false;
   }
   String secret;
   {
      LockGuard guard(proxy->m_mutex);
      secret = proxy->m_agent.secret;
   }
   const wchar_t *proxySecret = secret.isEmpty() ? nullptr : secret.cstr();
   // A proxy behind NAT is reached only through its tunnel, whatever
   // address it has.
   std::shared_ptr<AgentTunnel> tunnel = GetTunnelForNode(proxyId);
   if (tunnel != nullptr)
      connection->setProxy(tunnel, proxySecret);
   else
      connection->setProxy(proxy->getPrimaryIpAddress(), proxy->getAgentPort(), proxySecret);
   connection->setProxyNodeId(proxyId);
   return true;
}

std::shared_ptr<AgentConnectionEx> NodeAgentLinkSteps::newDirectAgentConnection(const Node &node, const InetAddress &address)
{
   String secret;
   uint16_t port;
   {
      LockGuard guard(node.m_mutex);
      secret = node.m_agent.secret;
      port = node.m_agent.port;
   }
   return std::make_shared<AgentConnectionEx>(node.id, address, port, secret.isEmpty() ? nullptr : secret.cstr(),
                                              node.isAgentCompressionAllowed());
}

bool ResolveAgentAddress(const Node &node, const wchar_t *caller, InetAddress *address)
{
   *address = node.getPrimaryIpAddress();
   if (!(node.getCapabilities() & NC_IS_LOCAL_MGMT) || (g_mgmtAgentAddress[0] == 0))
      return true;
   InetAddress resolved = InetAddress::resolveHostName(g_mgmtAgentAddress);
   if (!resolved.isValid())
   {
      ovlog_debug_tag(CONNECT_DEBUG_TAG, 7, L"Node::%ls(%ls [%u]): cannot resolve external agent address %ls", caller, node.getName(),
                      node.getId(), g_mgmtAgentAddress);
      return false;
   }
   ovlog_debug_tag(CONNECT_DEBUG_TAG, 7, L"Node::%ls(%ls [%u]): using external agent address %ls", caller, node.getName(), node.getId(),
                   g_mgmtAgentAddress);
   *address = resolved;
   return true;
}

bool IsAgentAddressUsable(const InetAddress &address)
{
   return address.isLoopback() || IsUsableUnicastAddress(address);
}

void ApplyNodeAgentTimeouts(AgentConnection *connection)
{
   connection->setCommandTimeout(std::max(g_agentCommandTimeout, 500u));
   connection->setConnectionTimeout(std::max(g_agentConnectionTimeout, 100u));
   connection->setConnectionRetries(std::min(g_agentConnectionRetries, 100u));
}

static void SetOutput(uint32_t *output, uint32_t value)
{
   if (output != nullptr)
      *output = value;
}

// The node's primary agent connection (re)established: a live one is
// kept; without one, unforced attempts within 30 s of a failed one are
// refused with ERR_CONNECT_FAILED. A new link learns the server id,
// the data collection configuration and traps, and the modules hear of
// it. The caller holds the agent connection lock; every pointer may be
// null. The link goes through the node's bound tunnel, else a tunnel the
// server opens when the TLS modes ask for one, else direct; a direct
// link the agent refuses for want of TLS is retried once through a
// server-opened tunnel. A new link also gets the "AgentEnv:" variables.
bool Node::connectToAgent(uint32_t *error, uint32_t *socketError, bool *newConnection, bool forceConnect, uint32_t *proxyId)
{
   SetOutput(proxyId, 0);
   if (IsServerFlagSet(AF_SHUTDOWN) || isDeleteInitiated())
      return false;
   if ((m_agentLink.connection == nullptr) && !forceConnect && (NodesNow() - m_agentLink.lastConnectFailure < AGENT_RETRY_BLOCK_TIME))
   {
      ovlog_debug_tag(CONNECT_DEBUG_TAG, 7, L"Node::connectToAgent(%ls [%u]): agent is unreachable, will not retry connection", getName(), id);
      SetOutput(error, ERR_CONNECT_FAILED);
      SetOutput(socketError, 0);
      return false;
   }
   if ((m_agentLink.connection != nullptr) && (m_agentLink.connection->nop() == ERR_SUCCESS))
   {
      ovlog_debug_tag(CONNECT_DEBUG_TAG, 7, L"Node::connectToAgent(%ls [%u]): already connected", getName(), id);
      if (newConnection != nullptr)
         *newConnection = false;
      setLastAgentCommTime(time(nullptr));
      return true;
   }

   std::shared_ptr<AgentTunnel> tunnel = GetTunnelForNode(id);
   if (tunnel == nullptr)
   {
      bool plainAllowed = true;
      tunnel = establishReverseAgentTunnel(&plainAllowed);
      if ((tunnel == nullptr) && !plainAllowed)
      {
         ovlog_debug_tag(CONNECT_DEBUG_TAG, 5, L"Node::connectToAgent(%ls [%u]): TLS connection required but tunnel cannot be established",
                         getName(), id);
         SetOutput(error, ERR_CONNECT_FAILED);
         SetOutput(socketError, 0);
         m_agentLink.lastConnectFailure = NodesNow();
         return false;
      }
   }
   if ((tunnel == nullptr) && (!IsAgentAddressUsable(getPrimaryIpAddress()) || (getFlags() & NF_AGENT_OVER_TUNNEL_ONLY)))
   {
      ovlog_debug_tag(CONNECT_DEBUG_TAG, 7, L"Node::connectToAgent(%ls [%u]): %ls and there are no active tunnels", getName(), id,
                      (getFlags() & NF_AGENT_OVER_TUNNEL_ONLY) ? L"direct agent connections are disabled" : L"node primary IP is invalid");
      return false;
   }
   if (m_agentLink.connection != nullptr)
   {
      m_agentLink.connection->disconnect();
      ovlog_debug_tag(CONNECT_DEBUG_TAG, 7, L"Node::connectToAgent(%ls [%u]): existing connection reset", getName(), id);
   }
   // A kept direct link is reused; a tunnel needs a link object of its own.
   if ((m_agentLink.connection == nullptr) || (tunnel != nullptr) || m_agentLink.connection->isOverTunnel())
   {
      InetAddress address;
      if ((tunnel == nullptr) && !ResolveAgentAddress(*this, L"connectToAgent", &address))
         return false;
      m_agentLink.connection = (tunnel != nullptr) ? NodeAgentLinkSteps::newTunnelAgentConnection(*this, tunnel)
                                                   : NodeAgentLinkSteps::newDirectAgentConnection(*this, address);
      ovlog_debug_tag(CONNECT_DEBUG_TAG, 7, L"Node::connectToAgent(%ls [%d]): new agent connection created", getName(), static_cast<int>(id));
   }
   if (newConnection != nullptr)
      *newConnection = true;

   std::shared_ptr<AgentConnectionEx> connection = m_agentLink.connection;
   String secret;
   uint16_t port;
   {
      LockGuard guard(m_mutex);
      secret = m_agent.secret;
      port = m_agent.port;
   }
   connection->setPort(port);
   connection->setSharedSecret(secret.isEmpty() ? nullptr : secret.cstr());
   if (tunnel == nullptr)
      NodeAgentLinkSteps::setAgentProxy(*this, connection.get());
   SetOutput(proxyId, connection->getProxyNodeId());
   ApplyNodeAgentTimeouts(connection.get());
   ovlog_debug_tag(CONNECT_DEBUG_TAG, 7, L"Node::connectToAgent(%ls [%u]): calling connect on port %d", getName(), id, static_cast<int>(port));
   uint32_t agentError = ERR_SUCCESS;
   uint32_t socketErrorCode = 0;
   bool connected = connection->connect(g_serverKey, &agentError, &socketErrorCode, g_serverId);
   if (!connected && (agentError == ERR_TLS_REQUIRED) && (tunnel == nullptr) && (getAgentTlsMode() != 0))
   {
      std::shared_ptr<AgentConnectionEx> retry = NodeAgentLinkSteps::tunnelLinkAfterTlsRefusal(*this, L"connectToAgent");
      if (retry != nullptr)
      {
         connection = retry;
         m_agentLink.connection = connection;
         SetOutput(proxyId, 0);
         connected = connection->connect(g_serverKey, &agentError, &socketErrorCode, g_serverId);
      }
   }
   SetOutput(error, agentError);
   SetOutput(socketError, socketErrorCode);
   if (connected)
   {
      NodeAgentLinkSteps::onAgentConnected(*this, connection);
      return true;
   }
   m_agentLink.connection.reset();
   m_agentLink.lastConnectFailure = NodesNow();
   return false;
}

void NodeAgentLinkSteps::onAgentConnected(Node &node, const std::shared_ptr<AgentConnectionEx> &connection)
{
   updateTlsTunnelCapability(node, (connection->getPeerCapabilities() & AGENT_PEER_CAP_TLS_TUNNEL) != 0);
   uint32_t rcc = connection->setServerId(g_serverId);
   if (rcc == ERR_SUCCESS)
   {
      node.syncDataCollectionWithAgent(connection.get());
   }
   else
   {
      ovlog_debug_tag(CONNECT_DEBUG_TAG, 5, L"Node::connectToAgent(%ls [%u]): cannot set server ID on agent (%ls)", node.getName(), node.id,
                      AgentErrorCodeToText(rcc));
      if (rcc == ERR_UNKNOWN_COMMAND)
      {
         LockGuard guard(node.m_mutex);
         node.m_state |= NodeState::CacheModeNotSupported;
      }
   }
   syncEnvironmentWithAgent(node, connection.get());
   connection->enableTraps();
   node.clearFileUpdateConnection();
   node.setLastAgentCommTime(time(nullptr));
   if (IsServerFlagSet(AF_SHUTDOWN))
      return;
   ForEachModuleEntry(&OVMODULE::pfOnConnectToAgent,
                      [&node, &connection](const OVMODULE &, auto hook)
                      {
                         hook(&node, connection.get());
                         return false;
                      });
}

// The node's primary agent connection, connected on demand; null for an
// unmanaged node or an agent that cannot be reached. While another
// thread holds the connection lock past the bounded wait, the caller
// gets a separate connection of its own, or null with primaryOnly.
std::shared_ptr<AgentConnectionEx> Node::getAgentConnection(bool primaryOnly)
{
   if (getStatus() == STATUS_UNMANAGED)
      return nullptr;
   if (!m_agentLink.lock.lockWithBoundedWait())
   {
      if (primaryOnly)
         return nullptr;
      ovlog_debug_tag(L"node.agent", 6, L"Node::getAgentConnection(%ls [%d]): cannot obtain lock on primary connection", name,
                      static_cast<int>(id));
      return createAgentConnection();
   }
   std::shared_ptr<AgentConnectionEx> connection =
       connectToAgent(nullptr, nullptr, nullptr, false, nullptr) ? m_agentLink.connection : nullptr;
   m_agentLink.lock.unlock();
   return connection;
}
