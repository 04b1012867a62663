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

bool Node::isReverseTunnelWanted()
{
   int16_t tlsMode;
   bool requiresTls;
   {
      LockGuard guard(m_mutex);
      tlsMode = m_agent.tlsMode;
      requiresTls = m_agentState.requiresTls;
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
                         getName(), id);
      return false;
   case AGENT_REVERSE_TUNNELS_ALLOWED:
      return requiresTls;
   default:
      return (getCapabilities() & NC_SUPPORTS_TLS_TUNNEL) != 0;
   }
}

std::shared_ptr<AgentTunnel> Node::establishReverseAgentTunnel(bool *plainAllowed)
{
   *plainAllowed = (getAgentTlsMode() != 2);
   if (!isReverseTunnelWanted() || (getFlags() & NF_AGENT_OVER_TUNNEL_ONLY))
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
   return openReverseAgentTunnel(address, plainAllowed);
}

std::shared_ptr<AgentTunnel> Node::openReverseAgentTunnel(const InetAddress &address, bool *plainAllowed)
{
   LockGuard serialized(m_agentLink.reverseTunnelLock);
   std::shared_ptr<AgentTunnel> bound = GetTunnelForNode(id);
   if (bound != nullptr)
      return bound;

   uint8_t pinned[AGENT_CERTIFICATE_FINGERPRINT_SIZE];
   bool isPinned = getAgentCertificateFingerprint(pinned);
   uint8_t actual[AGENT_CERTIFICATE_FINGERPRINT_SIZE] = {};
   AgentTunnelEstablishmentStatus status;
   std::shared_ptr<OutboundAgentTunnel> tunnel =
       OutboundAgentTunnel::establish(address, getAgentPort(), id, getZoneUIN(), isPinned ? pinned : nullptr, actual, &status,
                                      SetupAgentTunnelTlsContext, [](OutboundAgentTunnel *closed) { UnregisterAgentTunnel(closed); });
   if (tunnel != nullptr)
   {
      bool pinnedNow = false;
      {
         LockGuard guard(m_mutex);
         memset(m_agentState.certificateMismatchFingerprint, 0, sizeof(m_agentState.certificateMismatchFingerprint));
         if (!m_agent.certificateFingerprintValid)
         {
            memcpy(m_agent.certificateFingerprint, actual, sizeof(m_agent.certificateFingerprint));
            m_agent.certificateFingerprintValid = true;
            pinnedNow = true;
         }
      }
      if (pinnedNow)
      {
         setModified(CHANGE_NODE_PROPERTIES);
         String fingerprint = FingerprintText(actual);
         ovlog_debug_tag(REVERSE_TUNNEL_DEBUG_TAG, 4,
                         L"Node::establishReverseAgentTunnel(%ls [%u]): agent certificate fingerprint %ls pinned", getName(), id,
                         fingerprint.cstr());
         EventBuilder(SYS_AGENT_TLS_CERT_PINNED, id).param(L"fingerprint", fingerprint.cstr()).param(L"ipAddress", address).post();
      }
      return RegisterOutboundTunnel(tunnel);
   }
   if (status == ATES_FINGERPRINT_MISMATCH)
   {
      *plainAllowed = false;
      reportAgentCertificateMismatch(actual, address);
      return nullptr;
   }
   ovlog_debug_tag(REVERSE_TUNNEL_DEBUG_TAG, 5, L"Node::establishReverseAgentTunnel(%ls [%u]): cannot establish TLS tunnel (status=%d)",
                   getName(), id, static_cast<int>(status));
   return nullptr;
}

// Once per distinct certificate: an agent retried with the same wrong one
// would otherwise flood the event log.
void Node::reportAgentCertificateMismatch(const uint8_t *actual, const InetAddress &address)
{
   uint8_t expected[AGENT_CERTIFICATE_FINGERPRINT_SIZE];
   bool isNew;
   {
      LockGuard guard(m_mutex);
      memcpy(expected, m_agent.certificateFingerprint, sizeof(expected));
      isNew = memcmp(m_agentState.certificateMismatchFingerprint, actual, sizeof(m_agentState.certificateMismatchFingerprint)) != 0;
      if (isNew)
         memcpy(m_agentState.certificateMismatchFingerprint, actual, sizeof(m_agentState.certificateMismatchFingerprint));
   }
   String expectedText = FingerprintText(expected);
   String actualText = FingerprintText(actual);
   ovlog_debug_tag(REVERSE_TUNNEL_DEBUG_TAG, 3,
                   L"Node::establishReverseAgentTunnel(%ls [%u]): agent certificate fingerprint mismatch (expected %ls, actual %ls)",
                   getName(), id, expectedText.cstr(), actualText.cstr());
   if (isNew)
      EventBuilder(SYS_AGENT_TLS_CERT_MISMATCH, id)
          .param(L"expectedFingerprint", expectedText.cstr())
          .param(L"actualFingerprint", actualText.cstr())
          .param(L"ipAddress", address)
          .post();
}
