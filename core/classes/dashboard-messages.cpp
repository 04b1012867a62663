// A dashboard in client messages: its columns and elements (each element
// ten field identifiers from VID_LIST_BASE on: type, configuration and
// layout as JSON texts, GUID), and a client's change of them, checked whole
// before anything is applied.
#include "ovcore-classes-dashboard.h"
#include "ovcore-classes-requesting-user.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <jansson.h>

static void SetDashboardJsonField(OVCPMessage *msg, uint32_t fieldId, json_t *document)
{
   if (document == nullptr)
      return;
   char *text = json_dumps(document, JSON_COMPACT | JSON_ENCODE_ANY);
   msg->setFieldFromUtf8String(fieldId, text);
   free(text);
}

// Null for an absent field or a text that does not parse.
static json_t *GetDashboardJsonField(const OVCPMessage &msg, uint32_t fieldId)
{
   char *text = msg.getFieldAsUtf8String(fieldId);
   json_t *document = (text != nullptr) ? json_loads(text, JSON_DECODE_ANY, nullptr) : nullptr;
   MemFree(text);
   return document;
}

void DashboardBase::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   AbstractContainer::fillMessageLocked(msg, userId);
   msg->setField(VID_NUM_COLUMNS, static_cast<int16_t>(m_numColumns));
   msg->setField(VID_NUM_ELEMENTS, static_cast<int32_t>(m_elements.size()));
   uint32_t fieldId = VID_LIST_BASE;
   for (const DashboardElement *element : m_elements)
   {
      msg->setField(fieldId, static_cast<int16_t>(element->type));
      SetDashboardJsonField(msg, fieldId + 1, element->data);
      SetDashboardJsonField(msg, fieldId + 2, element->layout);
      msg->setField(fieldId + 3, element->guid);
      fieldId += 10;
   }
}

void DashboardBase::fillMessageUnlocked(OVCPMessage *msg, uint32_t)
{
   AutoBindTarget::fillMessage(msg);
}

// The element list of a request, or RCC_ACCESS_DENIED when an element names
// what the user may not read.
static uint32_t ReadDashboardElements(const OVCPMessage &msg, uint32_t userId, ObjectArray<DashboardElement> *elements)
{
   int count = ReadListCount(msg, VID_NUM_ELEMENTS);
   uint32_t fieldId = VID_LIST_BASE;
   for (int i = 0; i < count; i++, fieldId += 10)
   {
      uuid guid = msg.getFieldAsGUID(fieldId + 3);
      auto *element = new DashboardElement(guid.isNull() ? uuid::generate() : guid, msg.getFieldAsInt16(fieldId),
                                           GetDashboardJsonField(msg, fieldId + 1), GetDashboardJsonField(msg, fieldId + 2));
      elements->add(element);
      uint32_t rcc = CheckDelegateReferences(element->data, userId);
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   return RCC_SUCCESS;
}

uint32_t DashboardBase::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   ObjectArray<DashboardElement> elements(0, 16, Ownership::True);
   bool replacesElements = msg.isFieldExist(VID_NUM_ELEMENTS);
   if (replacesElements)
   {
      uint32_t rcc = ReadDashboardElements(msg, RequestingUserId(session), &elements);
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   AutoBindTarget::modifyFromMessage(msg);
   if (msg.isFieldExist(VID_NUM_COLUMNS))
      m_numColumns = msg.getFieldAsInt16(VID_NUM_COLUMNS);
   if (replacesElements)
      replaceElements(&elements);
   return AbstractContainer::modifyFromMessageInternal(msg, session);
}

void Dashboard::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   DashboardBase::fillMessageLocked(msg, userId);
   msg->setField(VID_DISPLAY_PRIORITY, m_displayPriority);
   msg->setField(VID_FORCED_CONTEXT_OBJECT_ID, static_cast<int32_t>(m_forcedContextObjectId));
}

// The dashboard's own fields go last: the base may still refuse.
uint32_t Dashboard::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   uint32_t rcc = DashboardBase::modifyFromMessageInternal(msg, session);
   if (rcc != RCC_SUCCESS)
      return rcc;
   if (msg.isFieldExist(VID_DISPLAY_PRIORITY))
      m_displayPriority = msg.getFieldAsInt32(VID_DISPLAY_PRIORITY);
   if (msg.isFieldExist(VID_FORCED_CONTEXT_OBJECT_ID))
      m_forcedContextObjectId = msg.getFieldAsUInt32(VID_FORCED_CONTEXT_OBJECT_ID);
   return RCC_SUCCESS;
}
