// A business service check: what a client is told of it.
#include "ovcore-business-service-check.h"

#include "ovcore-kernel-ids.h"

#include <ovcp.h>

BusinessServiceCheck::BusinessServiceCheck(uint32_t serviceId, BusinessServiceCheckType type, uint32_t relatedObject, uint32_t relatedDci,
                                           const wchar_t *description, int32_t statusThreshold)
    : m_id(CreateUniqueId(IDG_BUSINESS_SERVICE_CHECK)), m_serviceId(serviceId), m_prototypeServiceId(serviceId),
      m_description((description != nullptr) ? description : L"Unnamed"), m_type(type), m_relatedObject(relatedObject),
      m_relatedDci(relatedDci), m_statusThreshold(statusThreshold)
{
}

void BusinessServiceCheck::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   LockGuard guard(m_mutex);
   msg->setField(baseId, m_id);
   msg->setField(baseId + 1, static_cast<int16_t>(m_type));
   msg->setField(baseId + 2, m_failureReason);
   msg->setField(baseId + 3, m_relatedDci);
   msg->setField(baseId + 4, m_relatedObject);
   msg->setField(baseId + 5, m_statusThreshold);
   msg->setField(baseId + 6, m_description.cstr());
   msg->setField(baseId + 8, m_state);
   msg->setField(baseId + 9, m_prototypeServiceId);
   msg->setField(baseId + 10, m_prototypeCheckId);
   msg->setField(baseId + 11, m_serviceId);
}
