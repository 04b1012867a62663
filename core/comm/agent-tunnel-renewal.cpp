// Renewal of the certificates the server issued to agents: at connection
// and daily. A renewal gives the agent a new tunnel GUID; the running
// tunnel stays up and the agent presents the new certificate next time.
#include "inbound-agent-tunnel.h"

#include <ovcore-objects-lookup.h>

#include <ovlog.h>
#include <ovrcc.h>

void RenewTunnelCertificate(std::shared_ptr<InboundAgentTunnel> tunnel)
{
   String peer = tunnel->getAddress().toString();
   ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"Renewing certificate for tunnel from %ls (%ls)", tunnel->displayName(), peer.cstr());
   std::shared_ptr<NetObj> node = FindObjectById(tunnel->getNodeId(), OBJECT_NODE);
   uint32_t rcc = (node != nullptr) ? tunnel->requestCertificate(node->getGuid(), 0) : RCC_INTERNAL_ERROR;
   if (rcc == RCC_SUCCESS)
      ovlog_write_tag(OVLOG_INFO, TUNNEL_DEBUG_TAG, L"Agent certificate successfully renewed for %ls (%ls)", tunnel->displayName(),
                      peer.cstr());
   else
      ovlog_write_tag(OVLOG_WARNING, TUNNEL_DEBUG_TAG, L"Agent certificate renewal failed for %ls (%ls) with error %u",
                      tunnel->displayName(), peer.cstr(), rcc);
}

void RenewAgentCertificates()
{
   std::vector<std::shared_ptr<InboundAgentTunnel>> selected;
   for (const auto &tunnel : GetBoundInboundTunnels())
      if (tunnel->needsCertificateRenewal())
         selected.push_back(tunnel);
   if (selected.empty())
   {
      ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"No tunnel requires certificate renewal");
      return;
   }
   ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"%d tunnels selected for certificate renewal", static_cast<int>(selected.size()));
   for (const auto &tunnel : selected)
      RenewTunnelCertificate(tunnel);
}
