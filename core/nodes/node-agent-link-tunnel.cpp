// Tunnels the server opens itself to a node's agent ("reverse" tunnels):
// whether one is tried, the pinning of the agent certificate's fingerprint
// at the first one, and the report of an agent that presents another
// certificate, which never falls back to a plain link.
#include "agent-link-address.h"
#include "ovcore-comm-tunnels.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-nodes-agent-tunnel-mode.h"
#include "ovcore-nodes-node.h"
#include "ovcore-security.h"
#include "node-agent-link-internal.h"

#include <ovlog.h>
#include <ovsrv-outbound-tunnel.h>
#include <ovtext.h>

#include <cstring>

#define REVERSE_TUNNEL_DEBUG_TAG L"node.agent"

static String FingerprintText(const uint8_t *fingerprint)
{
   wchar_t text[AGENT_CERTIFICATE_FINGERPRINT_SIZE * 2 + 1];
   BinToStrW(fingerprint, AGENT_CERTIFICATE_FINGERPRINT_SIZE, text);
   return String(text);
}

bool NodeAgentLinkSteps::isReverseTunnelWanted(Node &node)
{
   int16_t tlsMode;
   bool requiresTls;
   {
      LockGuard guard(node.m_mutex);
      tlsMode = node.m_agent.tlsMode;
      requiresTls = node.m_agentState.requiresTls;
   }
   if (tlsMode == 2)
      return true;
   if (tlsMode != 1)
      return false;
   switch (__atomic_load_n(&g_agentReverseTunnelMode, __ATOMIC_RELAXED))
   {
   case AGENT_REVERSE_TUNNELS_DISABLED:
      if (requiresTls)
         ovlog_debug_tag(REVERSE_TUNNEL_DEBUG_TAG, 5,
                         L"Node::establishReverseAgentTunnel(%ls [%u]): agent requires TLS but reverse tunnels are disabled by server "
                         L"configuration (only agent-initiated tunnel can be used)",
                         node.getName(), node.id);
      return false;
   case AGENT_REVERSE_TUNNELS_ALLOWED:
      return requiresTls;
   default:
      return (node.getCapabilities() & NC_SUPPORTS_TLS_TUNNEL) != 0;
   }
}

// The agent link's tunnels, its TLS record and what a new link is told
// (node-agent-link*.cpp, node-agent-policy.cpp, node-agent-config-cache.cpp).
// A TLS tunnel the server opens to the agent's port, now bound to the
// node (or the one bound meanwhile); empty when none is tried or it
// fails. *plainAllowed tells whether a plain connection may still be
// tried: never with TLS mode 2, and not after a certificate mismatch.
std::shared_ptr<AgentTunnel> Node::establishReverseAgentTunnel(bool *plainAllowed)
{
   *plainAllowed = (getAgentTlsMode() != 2);
   if (!NodeAgentLinkSteps::isReverseTunnelWanted(*this) || (getFlags() & NF_AGENT_OVER_TUNNEL_ONLY))
      return nullptr;
   if (getEffectiveProxy(ProxyKind::AGENT) != 0)
   {
      ovlog_debug_tag(REVERSE_TUNNEL_DEBUG_TAG, 6,
                      L"Node::establishReverseAgentTunnel(%ls [%u]): TLS tunnel connections through agent proxy are not supported",
                      getName(), id);
      return nullptr;
   }
   InetAddress address;
   if (!ResolveAgentAddress(*this, L"establishReverseAgentTunnel", &address) || !IsAgentAddressUsable(address))
      return nullptr;
   return NodeAgentLinkSteps::openReverseAgentTunnel(*this, address, plainAllowed);
}

std::shared_ptr<AgentTunnel> NodeAgentLinkSteps::openReverseAgentTunnel(Node &node, const InetAddress &address, bool *plainAllowed)
{
   LockGuard serialized(node.m_agentLink.reverseTunnelLock);
   std::shared_ptr<AgentTunnel> bound = GetTunnelForNode(node.id);
   if (bound != nullptr)
      return bound;

   uint8_t pinned[AGENT_CERTIFICATE_FINGERPRINT_SIZE];
   bool isPinned = node.getAgentCertificateFingerprint(pinned);
   uint8_t actual[AGENT_CERTIFICATE_FINGERPRINT_SIZE] = {};
   AgentTunnelEstablishmentStatus status;
   std::shared_ptr<OutboundAgentTunnel> tunnel = OutboundAgentTunnel::establish(
       address, node.getAgentPort(), node.id, node.getZoneUIN(), isPinned ? pinned : nullptr, actual, &status, SetupAgentTunnelTlsContext,
       [](OutboundAgentTunnel *closed) { UnregisterAgentTunnel(closed); });
   if (tunnel != nullptr)
   {
      bool pinnedNow = false;
      {
         LockGuard guard(node.m_mutex);
         memset(node.m_agentState.certificateMismatchFingerprint, 0, sizeof(node.m_agentState.certificateMismatchFingerprint));
         if (!node.m_agent.certificateFingerprintValid)
         {
            memcpy(node.m_agent.certificateFingerprint, actual, sizeof(node.m_agent.certificateFingerprint));
            node.m_agent.certificateFingerprintValid = true;
            pinnedNow = true;
         }
      }
      if (pinnedNow)
      {
         node.setModified(CHANGE_NODE_PROPERTIES);
         String fingerprint = FingerprintText(actual);
         ovlog_debug_tag(REVERSE_TUNNEL_DEBUG_TAG, 4,
                         L"Node::establishReverseAgentTunnel(%ls [%u]): agent certificate fingerprint %ls pinned", node.getName(), node.id,
                         fingerprint.cstr());
         EventBuilder(SYS_AGENT_TLS_CERT_PINNED, node.id).param(L"fingerprint", fingerprint.cstr()).param(L"ipAddress", address).post();
      }
      return RegisterOutboundTunnel(tunnel);
   }
   if (status == ATES_FINGERPRINT_MISMATCH)
   {
      *plainAllowed = false;
      reportAgentCertificateMismatch(node, actual, address);
      return nullptr;
   }
   ovlog_debug_tag(REVERSE_TUNNEL_DEBUG_TAG, 5, L"Node::establishReverseAgentTunnel(%ls [%u]): cannot establish TLS tunnel (status=%d)",
                   node.getName(), node.id, static_cast<int>(status));
   return nullptr;
}

// Once per distinct certificate: an agent retried with the same wrong one
// would otherwise flood the event log.
void NodeAgentLinkSteps::reportAgentCertificateMismatch(Node &node, const uint8_t *actual, const InetAddress &address)
{
   uint8_t expected[AGENT_CERTIFICATE_FINGERPRINT_SIZE];
   bool isNew;
   {
      LockGuard guard(node.m_mutex);
      memcpy(expected, node.m_agent.certificateFingerprint, sizeof(expected));
      isNew =
          memcmp(node.m_agentState.certificateMismatchFingerprint, actual, sizeof(node.m_agentState.certificateMismatchFingerprint)) != 0;
      if (isNew)
         memcpy(node.m_agentState.certificateMismatchFingerprint, actual, sizeof(node.m_agentState.certificateMismatchFingerprint));
   }
   String expectedText = FingerprintText(expected);
   String actualText = FingerprintText(actual);
   ovlog_debug_tag(REVERSE_TUNNEL_DEBUG_TAG, 3,
                   L"Node::establishReverseAgentTunnel(%ls [%u]): agent certificate fingerprint mismatch (expected %ls, actual %ls)",
                   node.getName(), node.id, expectedText.cstr(), actualText.cstr());
   if (isNew)
      EventBuilder(SYS_AGENT_TLS_CERT_MISMATCH, node.id)
          .param(L"expectedFingerprint", expectedText.cstr())
          .param(L"actualFingerprint", actualText.cstr())
          .param(L"ipAddress", address)
          .post();
}
