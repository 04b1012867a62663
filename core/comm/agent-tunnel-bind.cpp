// The certificates of tunnel binding: the names of the certificate mapping
// methods, the mapping data an agent's own certificate offers, and the bind
// exchange in which the internal CA issues the agent a certificate (OU the
// node's GUID, CN a new tunnel GUID) over the tunnel, handed to that node
// through the recorder the nodes install.
#include "inbound-agent-tunnel.h"

#include <ovcore-comm-issued-tunnels.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-dblock.h>
#include <ovcore-security-ca.h>
#include <ovcore-security.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovsrv-agent-errors.h>
#include <ovtls-certificate.h>
#include <ovunicode.h>

#include <openssl/x509.h>

#include <cstdio>

// Binds a tunnel to a node by having the agent obtain a certificate from the server. One thread
// sends the bind request and waits; meanwhile the agent's certificate request must be handled on
// another thread, which issues the certificate and answers. Both sides meet in the tunnel's bind
// members, and the shared request id ties the messages together. The agent's final completion
// message then ends the wait.
static const uint32_t BIND_REPLY_TIMEOUT = 60000;
// Agents before 6.1.3 write certificate requests of the old form.
static const uint32_t FIRST_CURRENT_AGENT_VERSION = 0x060103;

// The position is the enum value, so the order must follow CertificateMappingMethod.
static const wchar_t *const MAPPING_METHOD_NAMES[] = {L"subject", L"publicKey", L"commonName", L"templateId"};

static IssuedTunnelRecorder s_issuedTunnelRecorder = nullptr;

void SetIssuedTunnelRecorder(IssuedTunnelRecorder recorder)
{
   s_issuedTunnelRecorder = recorder;
}

void RecordIssuedTunnel(const uuid &nodeGuid, const uuid &tunnelGuid, const wchar_t *certificateSubject)
{
   // Without an installed recorder the certificate is still issued, but no node learns of it from
   // here.
   if (s_issuedTunnelRecorder != nullptr)
      s_issuedTunnelRecorder(nodeGuid, tunnelGuid, certificateSubject);
}

const wchar_t *CertificateMappingMethodToName(CertificateMappingMethod method)
{
   // Values outside the table read as commonName, so the index stays within bounds.
   return ((method >= 0) && (method <= MAP_CERTIFICATE_BY_TEMPLATE_ID)) ? MAPPING_METHOD_NAMES[method] : L"commonName";
}

// Case is ignored. An unknown name returns false and leaves *method untouched.
bool CertificateMappingMethodFromName(const wchar_t *name, CertificateMappingMethod *method)
{
   for (int i = 0; i <= MAP_CERTIFICATE_BY_TEMPLATE_ID; i++)
   {
      if (wcscasecmp(name, MAPPING_METHOD_NAMES[i]) == 0)
      {
         *method = static_cast<CertificateMappingMethod>(i);
         return true;
      }
   }
   return false;
}

// The pointer belongs to the tunnel and must not be freed or kept beyond its life.
const wchar_t *InboundAgentTunnel::mappingDataFor(CertificateMappingMethod method) const
{
   switch (method)
   {
   case MAP_CERTIFICATE_BY_SUBJECT:
      return m_certificateSubject;
   case MAP_CERTIFICATE_BY_PUBKEY:
      return m_certificateKeyFingerprint;
   case MAP_CERTIFICATE_BY_CN:
      return m_certificateCommonName;
   case MAP_CERTIFICATE_BY_TEMPLATE_ID:
      return m_certificateTemplateId;
   }
   return nullptr;
}

uint32_t InboundAgentTunnel::requestCertificate(const uuid &nodeGuid, uint32_t userId)
{
   uint32_t requestId = nextRequestId();
   // Chosen before sending because the same GUID goes to the agent now and into the certificate's
   // CN later.
   m_guid = uuid::generate();
   OVCPMessage request(CMD_BIND_AGENT_TUNNEL, requestId);
   request.setField(VID_SERVER_ID, g_serverId);
   request.setField(VID_GUID, nodeGuid);
   request.setField(VID_TUNNEL_GUID, m_guid);
   wchar_t buffer[256];
   if (GetServerCertificateCountry(buffer, 256))
      request.setField(VID_COUNTRY, buffer);
   if (GetServerCertificateOrganization(buffer, 256))
      request.setField(VID_ORGANIZATION, buffer);

   // All three must be set before the message goes out, since the agent's certificate request may
   // arrive before the wait below has begun.
   m_bindNodeGuid = nodeGuid;
   m_bindUserId = userId;
   m_bindRequestId = requestId;
   sendMessage(request);

   OVCPMessage *reply = m_queue.waitForMessage(CMD_REQUEST_COMPLETED, requestId, BIND_REPLY_TIMEOUT);
   if (reply == nullptr)
   {
      debugPrintf(4, L"Certificate cannot be issued: request timeout");
      // With the id cleared, a late certificate request is refused as out of state instead of
      // producing a certificate nobody waits for.
      m_bindRequestId = 0;
      return RCC_TIMEOUT;
   }
   uint32_t agentError = reply->getFieldAsUInt32(VID_RCC);
   delete reply;
   if (agentError != ERR_SUCCESS)
   {
      debugPrintf(4, L"Certificate cannot be issued: agent error %u (%ls)", agentError, AgentErrorCodeToText(agentError));
      m_bindRequestId = 0;
   }
   else
   {
      debugPrintf(4, L"Certificate successfully issued and transferred to agent");
   }
   return AgentErrorToRCC(agentError);
}

static bool IsLegacyAgentVersion(const wchar_t *version)
{
   unsigned int major = 0, minor = 0, release = 0;
   // Packs the version into one number: 6.1.2 gives 393474, one below the limit 393475, and is
   // legacy, while 6.1.3 is not. Two parts are enough, so "6.1" counts as 6.1.0. A missing or
   // unreadable version is taken as current.
   return (version != nullptr) && (swscanf(version, L"%u.%u.%u", &major, &minor, &release) >= 2) &&
          (major * 65536 + minor * 256 + release < FIRST_CURRENT_AGENT_VERSION);
}

static X509_REQ *DecodeCertificateRequest(const OVCPMessage &request, uint32_t *error, const AgentTunnel &tunnel)
{
   size_t size = 0;
   const uint8_t *der = request.getBinaryFieldPtr(VID_CERTIFICATE, &size);
   if ((der == nullptr) || (size == 0))
   {
      tunnel.debugPrintf(4, L"Missing certificate request data");
      *error = ERR_BAD_ARGUMENTS;
      return nullptr;
   }
   // The decoder moves the pointer it is given, so it works on a copy.
   const unsigned char *p = der;
   X509_REQ *certificateRequest = d2i_X509_REQ(nullptr, &p, static_cast<long>(size));
   if (certificateRequest == nullptr)
   {
      tunnel.debugPrintf(4, L"Cannot decode certificate request data");
      *error = ERR_BAD_ARGUMENTS;
   }
   return certificateRequest;
}

void InboundAgentTunnel::processCertificateRequest(const OVCPMessage &request)
{
   OVCPMessage response(CMD_NEW_CERTIFICATE, request.getId());
   uint32_t error = ERR_SUCCESS;
   X509_REQ *certificateRequest = nullptr;
   X509 *certificate = nullptr;
   // Accepts a request just for the bind in progress; with no bind pending the id is 0, which is
   // tested separately so that a message with id 0 cannot match.
   if ((m_bindRequestId == 0) || (m_bindRequestId != request.getId()))
      error = ERR_OUT_OF_STATE_REQUEST;
   else
      certificateRequest = DecodeCertificateRequest(request, &error, *this);
   if (certificateRequest != nullptr)
   {
      char ou[64], cn[64];
      m_bindNodeGuid.toStringA(ou);
      m_guid.toStringA(cn);
      certificate = IssueCertificate(certificateRequest, ou, cn, ConfigReadInt(L"AgentTunnels.Certificates.ValidityPeriod", 90),
                                     IsLegacyAgentVersion(m_agentVersion));
      // Freed whether or not issuing succeeded, as the certificate does not need it any more.
      X509_REQ_free(certificateRequest);
      if (certificate == nullptr)
      {
         debugPrintf(4, L"Cannot issue certificate");
         error = ERR_ENCRYPTION_ERROR;
      }
   }
   if (certificate != nullptr)
   {
      LogCertificateAction(CERTIFICATE_OPERATION_ISSUED, m_bindUserId, m_nodeId, m_bindNodeGuid, CERTIFICATE_TYPE_AGENT, certificate);
      unsigned char *der = nullptr;
      // Given a null pointer, OpenSSL allocates the buffer itself, hence OPENSSL_free below. Zero
      // or a negative size means failure, and freeing the null pointer is then harmless.
      int size = i2d_X509(certificate, &der);
      if (size > 0)
      {
         response.setField(VID_CERTIFICATE, der, static_cast<size_t>(size));
         debugPrintf(4, L"New certificate issued");
         // Recorded once the certificate can really be sent, and before the response leaves, so
         // the node knows the tunnel GUID before the agent can use it.
         RecordIssuedTunnel(m_bindNodeGuid, m_guid, GetCertificateSubjectString(certificate));
      }
      else
      {
         debugPrintf(4, L"Cannot encode certificate");
         error = ERR_ENCRYPTION_ERROR;
      }
      OPENSSL_free(der);
      X509_free(certificate);
   }
   // Every path ends here, so the agent gets an answer with the error code even when there is no
   // certificate.
   response.setField(VID_RCC, error);
   sendMessage(response);
}
