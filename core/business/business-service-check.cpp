// A business service check: what a client is told and may change of it, and what scripts read.
#include "ovcore-business-service-check.h"

#include "ovcore-kernel-ids.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovtypes.h>

BusinessServiceCheck::BusinessServiceCheck(uint32_t serviceId, BusinessServiceCheckType type, uint32_t relatedObject, uint32_t relatedDci,
                                           const wchar_t *description, int32_t statusThreshold)
    : m_id(CreateUniqueId(IDG_BUSINESS_SERVICE_CHECK)), m_serviceId(serviceId), m_prototypeServiceId(serviceId),
      m_description((description != nullptr) ? description : L"Unnamed"), m_type(type), m_relatedObject(relatedObject),
      m_relatedDci(relatedDci), m_statusThreshold(statusThreshold)
{
}

BusinessServiceCheck::BusinessServiceCheck(uint32_t serviceId)
    : m_id(CreateUniqueId(IDG_BUSINESS_SERVICE_CHECK)), m_serviceId(serviceId), m_prototypeServiceId(0), m_description(L"Unnamed"),
      m_type(BusinessServiceCheckType::OBJECT), m_relatedObject(0), m_relatedDci(0), m_statusThreshold(0)
{
}

BusinessServiceCheckType BusinessServiceCheck::getType() const
{
   LockGuard guard(m_mutex);
   return m_type;
}

int32_t BusinessServiceCheck::getState() const
{
   LockGuard guard(m_mutex);
   return m_state;
}

uint32_t BusinessServiceCheck::getRelatedObject() const
{
   LockGuard guard(m_mutex);
   return m_relatedObject;
}

uint32_t BusinessServiceCheck::getRelatedDci() const
{
   LockGuard guard(m_mutex);
   return m_relatedDci;
}

uint32_t BusinessServiceCheck::getCurrentTicketId() const
{
   LockGuard guard(m_mutex);
   return m_currentTicketId;
}

String BusinessServiceCheck::getFailureReason() const
{
   LockGuard guard(m_mutex);
   return String(m_failureReason);
}

SharedString BusinessServiceCheck::getDescription() const
{
   LockGuard guard(m_mutex);
   return m_description;
}

static BusinessServiceCheckType CheckTypeFromCode(int16_t code)
{
   return ((code >= 1) && (code <= 3)) ? static_cast<BusinessServiceCheckType>(code) : BusinessServiceCheckType::NONE;
}

static String TextField(const OVCPMessage &msg, uint32_t fieldId)
{
   wchar_t *text = msg.getFieldAsString(fieldId);
   String value((text != nullptr) ? text : L"");
   MemFree(text);
   return value;
}

void BusinessServiceCheck::modifyFromMessage(const OVCPMessage &msg)
{
   LockGuard guard(m_mutex);
   if (msg.isFieldExist(VID_CHECK_TYPE))
      m_type = CheckTypeFromCode(msg.getFieldAsInt16(VID_CHECK_TYPE));
   if (msg.isFieldExist(VID_RELATED_OBJECT))
      m_relatedObject = msg.getFieldAsUInt32(VID_RELATED_OBJECT);
   if (msg.isFieldExist(VID_RELATED_DCI))
      m_relatedDci = msg.getFieldAsUInt32(VID_RELATED_DCI);
   if (msg.isFieldExist(VID_SCRIPT))
      m_script = TextField(msg, VID_SCRIPT);
   if (msg.isFieldExist(VID_DESCRIPTION))
      m_description = TextField(msg, VID_DESCRIPTION);
   if (msg.isFieldExist(VID_STATUS_THRESHOLD))
      m_statusThreshold = msg.getFieldAsInt32(VID_STATUS_THRESHOLD);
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
   if (!m_script.isEmpty())
      msg->setField(baseId + 7, m_script.cstr());
   msg->setField(baseId + 8, m_state);
   msg->setField(baseId + 9, m_prototypeServiceId);
   msg->setField(baseId + 10, m_prototypeCheckId);
   msg->setField(baseId + 11, m_serviceId);
}
