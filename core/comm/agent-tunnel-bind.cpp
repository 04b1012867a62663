// Binding an unbound tunnel to a node and unbinding a node. An agent with a
// certificate of its own is bound by the certificate's mapping data; any
// other is issued a certificate by the internal CA (OU the node's GUID, CN
// a new tunnel GUID) over the tunnel, then told to reconnect with it.
#include "inbound-agent-tunnel.h"

#include <ovcore-comm-cert-mapping.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-dblock.h>
#include <ovcore-events-builder.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-security-ca.h>
#include <ovcore-security-users.h>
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

static const uint32_t BIND_REPLY_TIMEOUT = 60000;
// Agents before 6.1.3 write certificate requests of the old form.
static const uint32_t FIRST_CURRENT_AGENT_VERSION = 0x060103;

static const wchar_t *const MAPPING_METHOD_NAMES[] = {L"subject", L"publicKey", L"commonName", L"templateId"};

const wchar_t *CertificateMappingMethodToName(CertificateMappingMethod method)
{
   return ((method >= 0) && (method <= MAP_CERTIFICATE_BY_TEMPLATE_ID)) ? MAPPING_METHOD_NAMES[method] : L"commonName";
}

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

static std::shared_ptr<Node> FindTunnelNode(uint32_t nodeId)
{
   return std::static_pointer_cast<Node>(FindObjectById(nodeId, OBJECT_NODE));
}

uint32_t BindAgentTunnel(uint32_t tunnelId, uint32_t nodeId, uint32_t userId, CertificateMappingMethod method)
{
   std::shared_ptr<InboundAgentTunnel> tunnel = FindUnboundTunnel(tunnelId);
   if (tunnel == nullptr)
   {
      ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"BindAgentTunnel: unbound tunnel with ID %u not found", tunnelId);
      return RCC_INVALID_TUNNEL_ID;
   }
   wchar_t userName[64];
   ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"BindAgentTunnel: processing bind request %u -> %u by user %ls", tunnelId, nodeId,
                   ResolveUserId(userId, userName, true));
   return tunnel->bind(nodeId, userId, method);
}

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

void InboundAgentTunnel::requestReset(const std::shared_ptr<Node> &node)
{
   m_resetPending = true;
   node->setRuntimeFlags(NDF_TUNNEL_BIND_PENDING);
   OVCPMessage reset(CMD_RESET_TUNNEL, nextRequestId());
   sendMessage(reset);
}

// The node's own mapping, replaced under one index step so the index and
// the node never disagree.
static void SetNodeCertificateMapping(const std::shared_ptr<Node> &node, int method, const wchar_t *data)
{
   int oldMethod = node->getCertificateMappingMethod();
   String oldData = node->getCertificateMappingData();
   node->setCertificateMapping(method, data);
   node->setModified(CHANGE_NODE_PROPERTIES);
   UpdateCertificateMappingIndex(node, oldMethod, oldData.isEmpty() ? nullptr : oldData.cstr(), method,
                                 ((data != nullptr) && (*data != 0)) ? data : nullptr);
}

uint32_t InboundAgentTunnel::setCertificateMapping(const std::shared_ptr<Node> &node, uint32_t userId, CertificateMappingMethod method)
{
   if ((method < 0) || (method > MAP_CERTIFICATE_BY_TEMPLATE_ID))
   {
      debugPrintf(4, L"Bind request rejected: invalid certificate mapping method %d", static_cast<int>(method));
      return RCC_INVALID_ARGUMENT;
   }
   const wchar_t *data = mappingDataFor(method);
   if ((data == nullptr) || (*data == 0))
   {
      debugPrintf(4, L"Bind request rejected: agent certificate does not provide data for mapping method %d", static_cast<int>(method));
      return RCC_INVALID_ARGUMENT;
   }
   String mappingData(data);
   std::shared_ptr<Node> holder = FindNodeByCertificateMapping(method, mappingData);
   if ((holder != nullptr) && (holder->getId() != node->getId()))
   {
      debugPrintf(4, L"Bind request rejected: certificate mapping data \"%ls\" already used by node %ls [%u]", mappingData.cstr(),
                  holder->getName(), holder->getId());
      return RCC_CERT_MAPPING_DATA_IN_USE;
   }
   UnbindAgentTunnel(node->getId(), userId);
   SetNodeCertificateMapping(node, method, mappingData);
   debugPrintf(4, L"Certificate mapping (method %d, data \"%ls\") set on node %ls [%u], resetting tunnel", static_cast<int>(method),
               mappingData.cstr(), node->getName(), node->getId());
   requestReset(node);
   return RCC_SUCCESS;
}

uint32_t InboundAgentTunnel::bind(uint32_t nodeId, uint32_t userId, CertificateMappingMethod method)
{
   if (m_state != AGENT_TUNNEL_STATE_UNBOUND)
   {
      debugPrintf(4, L"Bind request rejected: tunnel is not in unbound state");
      return RCC_OUT_OF_STATE_REQUEST;
   }
   if (m_bindRequestId != 0)
   {
      debugPrintf(4, L"Bind request rejected: another bind request is in progress");
      return RCC_OUT_OF_STATE_REQUEST;
   }
   std::shared_ptr<Node> node = FindTunnelNode(nodeId);
   if (node == nullptr)
   {
      debugPrintf(4, L"Bind request rejected: node [%u] not found", nodeId);
      return RCC_INVALID_OBJECT_ID;
   }
   uuid nodeAgentId = node->getAgentId();
   if (!nodeAgentId.isNull() && (nodeAgentId != m_agentId))
   {
      debugPrintf(3, L"Node agent ID (%ls) do not match tunnel agent ID (%ls) on bind", nodeAgentId.toString().cstr(),
                  m_agentId.toString().cstr());
      EventBuilder event(SYS_TUNNEL_AGENT_ID_MISMATCH, node->getId());
      AddTunnelEventParameters(event, *this, L"tunnelAgentId");
      event.param(L"nodeAgentId", nodeAgentId.toString()).post();
   }
   if (m_extProvCertificate)
      return setCertificateMapping(node, userId, method);
   uint32_t rcc = requestCertificate(node->getGuid(), userId);
   if (rcc != RCC_SUCCESS)
      return rcc;
   debugPrintf(4, L"Bind successful, resetting tunnel");
   requestReset(node);
   return RCC_SUCCESS;
}

uint32_t InboundAgentTunnel::requestCertificate(const uuid &nodeGuid, uint32_t userId)
{
   uint32_t requestId = nextRequestId();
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

   m_bindNodeGuid = nodeGuid;
   m_bindUserId = userId;
   m_bindRequestId = requestId;
   sendMessage(request);

   OVCPMessage *reply = m_queue.waitForMessage(CMD_REQUEST_COMPLETED, requestId, BIND_REPLY_TIMEOUT);
   if (reply == nullptr)
   {
      debugPrintf(4, L"Certificate cannot be issued: request timeout");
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
      int size = i2d_X509(certificate, &der);
      if (size > 0)
      {
         response.setField(VID_CERTIFICATE, der, static_cast<size_t>(size));
         debugPrintf(4, L"New certificate issued");
         std::shared_ptr<Node> node = std::static_pointer_cast<Node>(FindObjectByGUID(m_bindNodeGuid, OBJECT_NODE));
         if (node != nullptr)
            node->setTunnelId(m_guid, GetCertificateSubjectString(certificate));
      }
      else
      {
         debugPrintf(4, L"Cannot encode certificate");
         error = ERR_ENCRYPTION_ERROR;
      }
      OPENSSL_free(der);
      X509_free(certificate);
   }
   response.setField(VID_RCC, error);
   sendMessage(response);
}

uint32_t UnbindAgentTunnel(uint32_t nodeId, uint32_t userId)
{
   std::shared_ptr<Node> node = FindTunnelNode(nodeId);
   if (node == nullptr)
      return RCC_INVALID_OBJECT_ID;
   wchar_t userName[64];
   ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"UnbindAgentTunnel: processing unbind request for node %ls [%u] by user %ls", node->getName(),
                   nodeId, ResolveUserId(userId, userName, true));
   if (!node->getCertificateMappingData().isEmpty())
   {
      ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"UnbindAgentTunnel(%ls): clearing agent certificate mapping", node->getName());
      SetNodeCertificateMapping(node, node->getCertificateMappingMethod(), nullptr);
   }
   uuid tunnelId = node->getTunnelId();
   if (tunnelId.isNull())
   {
      ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"UnbindAgentTunnel: node %ls [%u] does not have assigned tunnel ID", node->getName(), nodeId);
   }
   else
   {
      String subject = node->getAgentCertificateSubject();
      if (subject.isEmpty())
      {
         wchar_t text[256];
         swprintf(text, 256, L"OU=%ls,CN=%ls", node->getGuid().toString().cstr(), tunnelId.toString().cstr());
         subject = text;
      }
      LogCertificateAction(CERTIFICATE_OPERATION_REVOKED, userId, nodeId, node->getGuid(), CERTIFICATE_TYPE_AGENT, subject, 0);
      node->setTunnelId(uuid::NULL_UUID, nullptr);
   }
   std::shared_ptr<AgentTunnel> tunnel = GetTunnelForNode(nodeId);
   if (tunnel != nullptr)
   {
      ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"UnbindAgentTunnel(%ls): shutting down existing tunnel", node->getName());
      tunnel->shutdown();
   }
   return RCC_SUCCESS;
}
