// Settings other subsystems change on a node: the VNC password, the agent
// certificate mapping, and whether data collection is off.
#include "ovcore-comm-cert-mapping.h"
#include "ovcore-comm-tunnels.h"
#include "ovcore-nodes-node.h"

#include <ovrcc.h>

void Node::setVncPassword(const wchar_t *password)
{
   {
      LockGuard guard(m_mutex);
      m_remoteAccess.vncPassword = password;
   }
   setModified(CHANGE_NODE_PROPERTIES);
}

// Another node's mapping under the same data would let one agent's
// certificate pass for both nodes.
uint32_t Node::setAgentCertificateMapping(CertificateMappingMethod method, const wchar_t *data)
{
   if ((method < MAP_CERTIFICATE_BY_SUBJECT) || (method > MAP_CERTIFICATE_BY_TEMPLATE_ID))
      return RCC_INVALID_ARGUMENT;
   bool hasData = (data != nullptr) && (*data != 0);
   std::shared_ptr<Node> holder = hasData ? FindNodeByCertificateMapping(method, data) : nullptr;
   if ((holder != nullptr) && (holder->getId() != id))
      return RCC_CERT_MAPPING_DATA_IN_USE;
   int oldMethod = getCertificateMappingMethod();
   String oldData = getCertificateMappingData();
   setCertificateMapping(method, data);
   UpdateCertificateMappingIndex(std::static_pointer_cast<Node>(self()), oldMethod, oldData.isEmpty() ? nullptr : oldData.cstr(), method,
                                 hasData ? data : nullptr);
   setModified(CHANGE_NODE_PROPERTIES);
   return RCC_SUCCESS;
}

bool Node::isDataCollectionDisabled() const
{
   return (getFlags() & NF_DISABLE_DATA_COLLECTION) != 0;
}
