// Separate links of a node to its agent, for work that must not share the
// kept one: the node's bound tunnel, a tunnel the server opens as the TLS
// modes ask, or a direct TCP link; and the node's record of its agent's TLS
// needs.
#include "agent-link-address.h"
#include "agent-timeouts.h"
#include "node-status-poll.h"
#include "ovcore-comm-tunnels.h"
#include "ovcore-kernel-config.h"
#include "ovcore-kernel-dblock.h"
#include "ovcore-kernel-server-key.h"
#include "ovcore-nodes-node.h"
#include "node-agent-link-internal.h"

#include <ovlog.h>
#include <ovsrv-agent-errors.h>

#include <cstring>

#define LINK_DEBUG_TAG L"node.agent"

std::shared_ptr<AgentConnectionEx> NodeAgentLinkSteps::newTunnelAgentConnection(const Node &node,
                                                                                const std::shared_ptr<AgentTunnel> &tunnel)
{
   String secret;
   {
      LockGuard guard(node.m_mutex);
      secret = node.m_agent.secret;
   }
   return std::make_shared<AgentConnectionEx>(node.id, tunnel, secret.isEmpty() ? nullptr : secret.cstr(),
                                              node.isAgentCompressionAllowed());
}

// An unreachable agent is still tried while the status poll counts
// answers that differ from that state.
static bool IsAgentLinkPossible(const Node &node, int32_t agentPollCount)
{
   if (!(node.getCapabilities() & NC_IS_NATIVE_AGENT) || (node.getFlags() & NF_DISABLE_AGENT))
      return false;
   if ((node.getState() & NSF_AGENT_UNREACHABLE) && (agentPollCount == 0))
      return false;
   return (node.getStatus() != STATUS_UNMANAGED) && !node.isDeleteInitiated();
}

// A new connection of its own to the node's agent, for work that must
// not share the kept ones: through the node's bound tunnel, else a
// server-opened one as the TLS modes ask, else direct (the agent port
// must not be blocked then); empty when the agent is disabled, cannot
// be reached or does not answer. sendServerId announces the server.
std::shared_ptr<AgentConnectionEx> Node::createAgentConnection(bool sendServerId)
{
   int32_t agentPollCount;
   {
      LockGuard guard(m_mutex);
      agentPollCount = m_pollState.accessPollCounts[ACCESS_METHOD_AGENT];
   }
   if (!IsAgentLinkPossible(*this, agentPollCount))
   {
      ovlog_debug_tag(LINK_DEBUG_TAG, 6,
                      L"Node::createAgentConnection(%ls [%u]): connection to agent is not possible (status=%d flags=0x%08x)", getName(), id,
                      getStatus(), getFlags());
      return nullptr;
   }
   std::shared_ptr<AgentTunnel> tunnel = GetTunnelForNode(id);
   if (tunnel == nullptr)
   {
      if (isPortBlocked(getAgentPort(), true))
      {
         ovlog_debug_tag(LINK_DEBUG_TAG, 5, L"Node::createAgentConnection(%ls [%u]): port %u blocked by port stop list", getName(), id,
                         static_cast<unsigned int>(getAgentPort()));
         return nullptr;
      }
      bool plainAllowed = true;
      tunnel = establishReverseAgentTunnel(&plainAllowed);
      if ((tunnel == nullptr) && !plainAllowed)
      {
         ovlog_debug_tag(LINK_DEBUG_TAG, 5,
                         L"Node::createAgentConnection(%ls [%u]): TLS connection required but tunnel cannot be established", getName(), id);
         return nullptr;
      }
   }
   if (tunnel != nullptr)
   {
      ovlog_debug_tag(LINK_DEBUG_TAG, 6, L"Node::createAgentConnection(%ls [%u]): using agent tunnel", getName(), id);
      return NodeAgentLinkSteps::connectAgentLink(*this, NodeAgentLinkSteps::newTunnelAgentConnection(*this, tunnel), false, sendServerId);
   }

   InetAddress address;
   if (!ResolveAgentAddress(*this, L"createAgentConnection", &address))
      return nullptr;
   if (!IsAgentAddressUsable(address) || (getFlags() & NF_AGENT_OVER_TUNNEL_ONLY))
   {
      ovlog_debug_tag(LINK_DEBUG_TAG, 7, L"Node::createAgentConnection(%ls [%u]): %ls and there are no active tunnels", getName(), id,
                      (getFlags() & NF_AGENT_OVER_TUNNEL_ONLY) ? L"direct agent connections are disabled" : L"node primary IP is invalid");
      return nullptr;
   }
   std::shared_ptr<AgentConnectionEx> connection = NodeAgentLinkSteps::newDirectAgentConnection(*this, address);
   if (!NodeAgentLinkSteps::setAgentProxy(*this, connection.get()))
      return nullptr;
   return NodeAgentLinkSteps::connectAgentLink(*this, connection, true, sendServerId);
}

std::shared_ptr<AgentConnectionEx> NodeAgentLinkSteps::connectAgentLink(Node &node, std::shared_ptr<AgentConnectionEx> connection,
                                                                        bool direct, bool announce)
{
   ApplyNodeAgentTimeouts(connection.get());
   uint64_t serverId = announce ? g_serverId : 0;
   uint32_t error = ERR_SUCCESS;
   uint32_t socketError = 0;
   bool connected = connection->connect(g_serverKey, &error, &socketError, serverId);
   if (!connected && (error == ERR_TLS_REQUIRED) && direct && (node.getAgentTlsMode() != 0))
   {
      std::shared_ptr<AgentConnectionEx> retry = tunnelLinkAfterTlsRefusal(node, L"createAgentConnection");
      if (retry != nullptr)
      {
         connection = retry;
         connected = connection->connect(g_serverKey, &error, &socketError, serverId);
      }
   }
   if (connected)
   {
      node.setLastAgentCommTime(time(nullptr));
      updateTlsTunnelCapability(node, (connection->getPeerCapabilities() & AGENT_PEER_CAP_TLS_TUNNEL) != 0);
   }
   else
   {
      ovlog_debug_tag(LINK_DEBUG_TAG, 6,
                      L"Node::createAgentConnection(%ls [%u]): connect failed, error = \"%d %ls\", socket error = \"%hs\"", node.getName(),
                      node.id, static_cast<int>(error), AgentErrorCodeToText(error), strerror(static_cast<int>(socketError)));
      connection.reset();
   }
   ovlog_debug_tag(LINK_DEBUG_TAG, 6, L"Node::createAgentConnection(%ls [%u]): conn=%p", node.getName(), node.id, connection.get());
   return connection;
}

std::shared_ptr<AgentConnectionEx> NodeAgentLinkSteps::tunnelLinkAfterTlsRefusal(Node &node, const wchar_t *caller)
{
   ovlog_debug_tag(LINK_DEBUG_TAG, 4, L"Node::%ls(%ls [%u]): agent requires TLS connection, retrying through TLS tunnel", caller,
                   node.getName(), node.id);
   node.markAgentTlsRequired();
   bool plainAllowed = true;
   std::shared_ptr<AgentTunnel> tunnel = node.establishReverseAgentTunnel(&plainAllowed);
   if (tunnel == nullptr)
      return nullptr;
   std::shared_ptr<AgentConnectionEx> connection = newTunnelAgentConnection(node, tunnel);
   ApplyNodeAgentTimeouts(connection.get());
   return connection;
}

int16_t Node::getAgentTlsMode() const
{
   LockGuard guard(m_mutex);
   return m_agent.tlsMode;
}

void Node::setAgentTlsMode(int16_t mode)
{
   {
      LockGuard guard(m_mutex);
      m_agent.tlsMode = mode;
   }
   setModified(CHANGE_NODE_PROPERTIES);
}

bool Node::getAgentCertificateFingerprint(uint8_t *fingerprint) const
{
   LockGuard guard(m_mutex);
   if (m_agent.certificateFingerprintValid)
      memcpy(fingerprint, m_agent.certificateFingerprint, sizeof(m_agent.certificateFingerprint));
   return m_agent.certificateFingerprintValid;
}

bool Node::isAgentTlsRequired() const
{
   LockGuard guard(m_mutex);
   return m_agentState.requiresTls;
}

void Node::markAgentTlsRequired()
{
   NodeAgentLinkSteps::updateTlsTunnelCapability(*this, true);
   LockGuard guard(m_mutex);
   m_agentState.requiresTls = true;
}

void NodeAgentLinkSteps::updateTlsTunnelCapability(Node &node, bool supported)
{
   bool changed;
   {
      LockGuard guard(node.m_mutex);
      if (!supported)
         node.m_agentState.requiresTls = false;
      changed = ((node.m_capabilities & NC_SUPPORTS_TLS_TUNNEL) != 0) != supported;
      if (changed)
      {
         if (supported)
            node.m_capabilities |= NC_SUPPORTS_TLS_TUNNEL;
         else
            node.m_capabilities &= ~NC_SUPPORTS_TLS_TUNNEL;
      }
   }
   if (!changed)
      return;
   ovlog_debug_tag(LINK_DEBUG_TAG, 4, L"Node::updateTlsTunnelCapability(%ls [%u]): agent %ls TLS tunnel connections", node.getName(),
                   node.id, supported ? L"supports" : L"no longer supports");
   node.setModified(CHANGE_NODE_PROPERTIES);
}
