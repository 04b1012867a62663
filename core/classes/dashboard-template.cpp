// A dashboard template in client messages and JSON, its name template and
// its map of instances; a client's change of the elements or columns
// rewrites every instance that still exists.
#include "ovcore-classes-dashboard.h"

#include "ovcore-objects-lookup.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>

String DashboardTemplate::getNameTemplate() const
{
   LockGuard guard(m_mutex);
   return String(m_nameTemplate.cstr());
}

void DashboardTemplate::setNameTemplate(const wchar_t *nameTemplate)
{
   String text = String(nameTemplate).left(MAX_NAME_TEMPLATE_LENGTH);
   m_mutex.lock();
   m_nameTemplate = SharedString(text.cstr());
   m_mutex.unlock();
   setModified(CHANGE_CLASS_DATA);
}

uint32_t DashboardTemplate::getInstanceId(uint32_t objectId) const
{
   LockGuard guard(m_mutex);
   auto instance = m_instances.find(objectId);
   return (instance != m_instances.end()) ? instance->second : 0;
}

int DashboardTemplate::getInstanceCount() const
{
   LockGuard guard(m_mutex);
   return static_cast<int>(m_instances.size());
}

void DashboardTemplate::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   DashboardBase::fillMessageLocked(msg, userId);
   msg->setField(VID_NAME_TEMPLATE, m_nameTemplate.cstr());
}

// The name template goes last: the base may still refuse.
uint32_t DashboardTemplate::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   uint32_t rcc = DashboardBase::modifyFromMessageInternal(msg, session);
   if (rcc != RCC_SUCCESS)
      return rcc;
   if (msg.isFieldExist(VID_NAME_TEMPLATE))
      m_nameTemplate = ReadSharedString(msg, VID_NAME_TEMPLATE, MAX_NAME_TEMPLATE_LENGTH);
   if (msg.isFieldExist(VID_NUM_ELEMENTS) || msg.isFieldExist(VID_NUM_COLUMNS))
      rewriteInstances();
   return RCC_SUCCESS;
}

// Under m_mutex, held by the modification: each instance's mutex comes
// second.
void DashboardTemplate::rewriteInstances()
{
   for (const auto &entry : m_instances)
   {
      std::shared_ptr<NetObj> instance = FindObjectById(entry.second, OBJECT_DASHBOARD);
      if (instance != nullptr)
         std::static_pointer_cast<Dashboard>(instance)->updateFromTemplate(this);
   }
}

json_t *DashboardTemplate::toJson(uint32_t flags)
{
   json_t *json = DashboardBase::toJson(flags);
   LockGuard guard(m_mutex);
   json_object_set_new(json, "nameTemplate", json_string_w(m_nameTemplate.cstr()));
   return json;
}
