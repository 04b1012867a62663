// Binding an unbound tunnel to a node and unbinding a node: an agent with a
// certificate of its own is bound by the certificate's mapping data, set
// on the node; any other is issued a certificate over the tunnel (its
// tunnel GUID recorded on the node), then told to reconnect with it.
#include "../comm/inbound-agent-tunnel.h"

#include <ovcore-comm-cert-mapping.h>
#include <ovcore-comm-issued-tunnels.h>
#include <ovcore-events-builder.h>
#include <ovcore-nodes-node.h>
#include <ovcore-nodes-tunnel-binding.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-security-ca.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>

#include <ovcp-codes.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrcc.h>

#include <cstdio>

// The cast is not checked at run time; it relies on the lookup being limited to OBJECT_NODE. A
// null result stays null.
static std::shared_ptr<Node> FindTunnelNode(uint32_t nodeId)
{
   return std::static_pointer_cast<Node>(FindObjectById(nodeId, OBJECT_NODE));
}

uint32_t BindAgentTunnel(uint32_t tunnelId, uint32_t nodeId, uint32_t userId, CertificateMappingMethod method)
{
   // The shared pointer keeps the tunnel object alive for the whole of bind, even if the
   // connection goes away meanwhile.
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

// The last step of both kinds of bind. The flag is kept on the node because this tunnel ends with
// the reset; AttachByCertificate finds it there when the agent returns. It is set before the
// message is sent, as the agent may reconnect at once.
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
   // The old method and data are read before they are overwritten, since the index needs them to
   // find the entry to remove.
   int oldMethod = node->getCertificateMappingMethod();
   String oldData = node->getCertificateMappingData();
   node->setCertificateMapping(method, data);
   node->setModified(CHANGE_NODE_PROPERTIES);
   // Empty data is passed as null on either side. Clearing a mapping thus goes from the old data
   // to null, and a first mapping from null to the new data.
   UpdateCertificateMappingIndex(node, oldMethod, oldData.isEmpty() ? nullptr : oldData.cstr(), method,
                                 ((data != nullptr) && (*data != 0)) ? data : nullptr);
}

uint32_t InboundAgentTunnel::setCertificateMapping(const std::shared_ptr<Node> &node, uint32_t userId, CertificateMappingMethod method)
{
   // An enum variable can hold a number outside its named values, so both ends of the range are
   // tested before the method is used.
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
   // A copy, so that the steps below do not depend on the pointer returned by mappingDataFor while
   // UnbindAgentTunnel changes things.
   String mappingData(data);
   // Mapping data may lead to one node only. Finding the same node is accepted, so a repeated bind
   // works. The check comes before the unbind, so a refused request leaves the node's present
   // binding alone.
   std::shared_ptr<Node> holder = FindNodeByCertificateMapping(method, mappingData);
   if ((holder != nullptr) && (holder->getId() != node->getId()))
   {
      debugPrintf(4, L"Bind request rejected: certificate mapping data \"%ls\" already used by node %ls [%u]", mappingData.cstr(),
                  holder->getName(), holder->getId());
      return RCC_CERT_MAPPING_DATA_IN_USE;
   }
   // This has to precede the new mapping: unbinding clears whatever mapping the node has and would
   // wipe the new one if it ran afterwards.
   UnbindAgentTunnel(node->getId(), userId);
   SetNodeCertificateMapping(node, method, mappingData);
   debugPrintf(4, L"Certificate mapping (method %d, data \"%ls\") set on node %ls [%u], resetting tunnel", static_cast<int>(method),
               mappingData.cstr(), node->getName(), node->getId());
   requestReset(node);
   return RCC_SUCCESS;
}

// Checks the tunnel and the node, then takes one of two ways: mapping for an agent with its own
// certificate, or a newly issued certificate. Both end in requestReset, and the node is attached
// only when the agent reconnects.
uint32_t InboundAgentTunnel::bind(uint32_t nodeId, uint32_t userId, CertificateMappingMethod method)
{
   // BindAgentTunnel looked the tunnel up as unbound, but its state may have changed since, so it
   // is tested again.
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
   // A different agent ID does not stop the bind; it only posts an event. A node whose agent ID is
   // still null has nothing to compare.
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
   // The node's GUID goes with the request because the reconnecting agent is recognised by the OU
   // of its certificate. On failure the function returns before the reset, so the tunnel is not
   // told to reconnect. The mapping method plays no part on this path.
   uint32_t rcc = requestCertificate(node->getGuid(), userId);
   if (rcc != RCC_SUCCESS)
      return rcc;
   debugPrintf(4, L"Bind successful, resetting tunnel");
   requestReset(node);
   return RCC_SUCCESS;
}

// Removes both forms of binding, mapping and issued tunnel ID, and closes the tunnel last. A node
// that has neither still gives RCC_SUCCESS, so calling this on an unbound node is harmless.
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
      // Only the data is cleared; the node keeps its mapping method.
      SetNodeCertificateMapping(node, node->getCertificateMappingMethod(), nullptr);
   }
   uuid tunnelId = node->getTunnelId();
   if (tunnelId.isNull())
   {
      ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"UnbindAgentTunnel: node %ls [%u] does not have assigned tunnel ID", node->getName(), nodeId);
   }
   else
   {
      // Without a recorded subject, one is put together from the two names an issued certificate
      // carries. With 36-character GUIDs that makes 3 + 36 + 4 + 36 = 79 characters, well within
      // the buffer.
      String subject = node->getAgentCertificateSubject();
      if (subject.isEmpty())
      {
         wchar_t text[256];
         swprintf(text, 256, L"OU=%ls,CN=%ls", node->getGuid().toString().cstr(), tunnelId.toString().cstr());
         subject = text;
      }
      // The revocation is logged while the ID and subject are still at hand; the next call clears
      // them, and from then on FindNodeByIssuedCertificate rejects the old certificate for this
      // node.
      LogCertificateAction(CERTIFICATE_OPERATION_REVOKED, userId, nodeId, node->getGuid(), CERTIFICATE_TYPE_AGENT, subject, 0);
      node->setTunnelId(uuid::NULL_UUID, nullptr);
   }
   // The tunnel is closed after the binding is gone, so an agent that reconnects immediately
   // cannot be matched by it again. This also runs without a tunnel ID, as a tunnel may have been
   // attached by mapping or by address.
   std::shared_ptr<AgentTunnel> tunnel = GetTunnelForNode(nodeId);
   if (tunnel != nullptr)
   {
      ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"UnbindAgentTunnel(%ls): shutting down existing tunnel", node->getName());
      tunnel->shutdown();
   }
   return RCC_SUCCESS;
}

// The node the certificate's OU names takes the new tunnel and the
// certificate's subject; a node deleted meanwhile takes nothing.
static void RecordIssuedTunnelOnNode(const uuid &nodeGuid, const uuid &tunnelGuid, const wchar_t *certificateSubject)
{
   // The recorder is given only GUIDs, so the node is looked up afresh when the certificate is
   // recorded.
   std::shared_ptr<Node> node = std::static_pointer_cast<Node>(FindObjectByGUID(nodeGuid, OBJECT_NODE));
   if (node != nullptr)
      node->setTunnelId(tunnelGuid, certificateSubject);
}

void InstallIssuedTunnelRecorder()
{
   SetIssuedTunnelRecorder(RecordIssuedTunnelOnNode);
}
