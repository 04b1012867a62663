// Which node an agent's new tunnel attaches to: the one the certificate
// the server issued names (OU its GUID, CN its tunnel id), the one whose
// mapping data an externally provisioned certificate matches, or, where
// allowed, the one at the peer's address; a revoked certificate refuses
// the connection. The tunnel listener asks through the attacher installed
// here.
#include "../comm/inbound-agent-tunnel.h"

#include <ovcore-comm-cert-mapping.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-node.h>
#include <ovcore-nodes-tunnel-binding.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-security-ca.h>

#include <ovagent-crl.h>
#include <ovlog.h>
#include <ovtls-certificate.h>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cwchar>

// Clears the node's pending bind and has its next configuration poll run
// at once with all capabilities checked again.
static void CompleteBindAtConnect(Node *node)
{
   // The flag is set by InboundAgentTunnel::requestReset when a bind tells the agent to reconnect.
   // Testing it keeps an ordinary reconnect of a bound agent from causing a full configuration
   // poll each time.
   if (node->getRuntimeFlags() & NDF_TUNNEL_BIND_PENDING)
   {
      node->clearRuntimeFlags(NDF_TUNNEL_BIND_PENDING);
      node->requestFullConfigurationPoll();
   }
}

// Collects what the later steps need from the certificate, so the result stays usable after
// AttachByCertificate frees the X509.
static TunnelCertificateInfo ReadCertificateInfo(X509 *certificate)
{
   TunnelCertificateInfo info;
   info.expirationTime = GetCertificateExpirationTime(certificate);
   info.issueTime = GetCertificateIssueTime(certificate);
   info.subject = GetCertificateSubjectString(certificate);
   info.issuer = GetCertificateIssuerString(certificate);
   info.templateId = GetCertificateTemplateId(certificate);
   wchar_t fingerprint[72];
   // The key is borrowed from the certificate and must not be freed here. If there is no key or no
   // fingerprint, the field stays empty and FindNodeByMapping skips the lookup by key.
   EVP_PKEY *key = X509_get0_pubkey(certificate);
   if ((key != nullptr) && GetPublicKeyFingerprint(key, fingerprint))
      info.publicKeyFingerprint = fingerprint;
   info.commonName = GetCertificateCN(certificate);
   return info;
}

// The node an issued certificate names (OU node GUID, CN its tunnel id),
// or null with the error reported.
static std::shared_ptr<Node> FindNodeByIssuedCertificate(X509 *certificate, const TunnelCertificateInfo &info, const InetAddress &peer)
{
   String ou = GetCertificateOU(certificate);
   if (info.commonName.isEmpty() || ou.isEmpty())
   {
      ReportTunnelSetupError(peer, L"Cannot get certificate OU and CN");
      return nullptr;
   }
   ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"SetupTunnel(%ls): certificate OU=%ls CN=%ls", peer.toString().cstr(), ou.cstr(),
                   info.commonName.cstr());
   uuid nodeGuid = uuid::parse(ou);
   uuid tunnelGuid = uuid::parse(info.commonName);
   // Text that is not a GUID parses to null. Stopping here also keeps a null tunnel ID from
   // comparing equal to that of a node that has none.
   if (nodeGuid.isNull() || tunnelGuid.isNull())
   {
      ReportTunnelSetupError(peer, L"Certificate OU or CN is not a valid GUID");
      return nullptr;
   }
   std::shared_ptr<Node> node = std::static_pointer_cast<Node>(FindObjectByGUID(nodeGuid, OBJECT_NODE));
   wchar_t error[512];
   if (node == nullptr)
   {
      swprintf(error, 512, L"Node with GUID %ls not found", ou.cstr());
      ReportTunnelSetupError(peer, error);
      return nullptr;
   }
   // Knowing the node's GUID is not enough. Unbinding clears the node's tunnel ID and a new bind
   // records another, so a certificate issued for an earlier binding no longer matches here,
   // whatever the revocation lists say.
   if (node->getTunnelId() != tunnelGuid)
   {
      swprintf(error, 512, L"Tunnel ID %ls is not valid for node %ls [%u]", info.commonName.cstr(), node->getName(), node->getId());
      ReportTunnelSetupError(peer, error);
      return nullptr;
   }
   ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"SetupTunnel(%ls): Tunnel attached to node %ls [%u]", peer.toString().cstr(), node->getName(),
                   node->getId());
   return node;
}

// Tries common name, subject, template ID and key fingerprint in that order, and the first match
// wins. If the common name maps to one node and the key to another, the tunnel goes to the first.
static std::shared_ptr<Node> FindNodeByMapping(const TunnelCertificateInfo &info)
{
   std::shared_ptr<Node> node;
   if (!info.commonName.isEmpty())
      node = FindNodeByCertificateMapping(MAP_CERTIFICATE_BY_CN, info.commonName);
   if (node == nullptr)
      node = FindNodeByCertificateMapping(MAP_CERTIFICATE_BY_SUBJECT, info.subject);
   if ((node == nullptr) && !info.templateId.isEmpty())
      node = FindNodeByCertificateMapping(MAP_CERTIFICATE_BY_TEMPLATE_ID, info.templateId);
   if ((node == nullptr) && !info.publicKeyFingerprint.isEmpty())
      node = FindNodeByCertificateMapping(MAP_CERTIFICATE_BY_PUBKEY, info.publicKeyFingerprint);
   return node;
}

static bool IsClientCertificateRevoked(SSL *ssl, X509 *certificate, const InetAddress &peer)
{
   // The list named by the certificate is added before the check below, so that the check can take
   // it into account.
   std::string crlPoint = GetCertificateCRLDistributionPoint(certificate);
   if (!crlPoint.empty())
   {
      ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"SetupTunnel(%ls): certificate CRL DP: %hs", peer.toString().cstr(), crlPoint.c_str());
      AddRemoteCRL(crlPoint.c_str(), true);
   }
   // The chain is borrowed from the SSL object. Its element 0 is the agent's certificate and
   // element 1 the issuer, which the check needs; without an issuer in the chain the answer is
   // false.
   STACK_OF(X509) *chain = SSL_get0_verified_chain(ssl);
   return (chain != nullptr) && (sk_X509_num(chain) > 1) && IsCertificateRevoked(certificate, sk_X509_value(chain, 1));
}

// Tries the issued certificate, then the mapping, then the peer's address, and stops at the first
// node found. A revoked certificate leaves before any of these.
static TunnelAttachment AttachByCertificate(SSL *ssl, const InetAddress &peer)
{
   TunnelAttachment attachment;
   std::shared_ptr<Node> node;
   // This call takes a reference of its own, so both ways out of the block below have to free it.
   X509 *certificate = SSL_get1_peer_certificate(ssl);
   // Remembered separately because the pointer must not be used once the certificate is freed,
   // while the last error report still depends on it.
   bool hasCertificate = (certificate != nullptr);
   if (hasCertificate)
   {
      if (IsClientCertificateRevoked(ssl, certificate, peer))
      {
         ReportTunnelSetupError(peer, L"Certificate is revoked");
         X509_free(certificate);
         // Returning here keeps a revoked certificate from falling through to the search by
         // address.
         attachment.refused = true;
         return attachment;
      }
      attachment.certificate = ReadCertificateInfo(certificate);
      // An externally provisioned certificate goes through this lookup too, so a setup error can
      // be reported for it although the mapping then finds its node.
      node = FindNodeByIssuedCertificate(certificate, attachment.certificate, peer);
      if (node != nullptr)
      {
         CompleteBindAtConnect(node.get());
      }
      else if ((node = FindNodeByMapping(attachment.certificate)) != nullptr)
      {
         ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4,
                         L"SetupTunnel(%ls): Tunnel attached to node %ls [%u] using externally provisioned certificate",
                         peer.toString().cstr(), node->getName(), node->getId());
         CompleteBindAtConnect(node.get());
         // No issued certificate is behind this binding, so the tunnel ID is set to null, after
         // which an issued certificate used earlier stops matching. The subject is recorded with
         // it.
         node->setTunnelId(uuid::NULL_UUID, attachment.certificate.subject);
      }
      X509_free(certificate);
   }
   // Off unless configured. It applies to an agent without a certificate and equally to one whose
   // certificate led to no node.
   if ((node == nullptr) && ConfigReadBoolean(L"AgentTunnels.BindByIPAddress", false))
   {
      ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"SetupTunnel(%ls): Attempt to find node by IP address", peer.toString().cstr());
      node = FindNodeByIP(0, peer);
      if (node != nullptr)
      {
         ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"SetupTunnel(%ls): Tunnel attached to node %ls [%u] using IP address",
                         peer.toString().cstr(), node->getName(), node->getId());
         node->setTunnelId(uuid::NULL_UUID, nullptr);
      }
   }
   // With a certificate, FindNodeByIssuedCertificate has already reported why it found no node, so
   // only the case without one is left to report.
   if (!hasCertificate && (node == nullptr))
      ReportTunnelSetupError(peer, L"Agent certificate not provided");
   // When no node was found, the attachment still goes back with the certificate's details and is
   // not marked as refused.
   if (node != nullptr)
   {
      attachment.nodeId = node->getId();
      attachment.zoneUIN = node->getZoneUIN();
   }
   return attachment;
}

void InstallTunnelAttacher()
{
   SetTunnelAttacher(AttachByCertificate);
}
