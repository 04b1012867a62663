// The catalogue of Windows performance objects read from a node's agent
// through its PDH lists, and its client message form.
#include "ovcore-dc-services-winperf.h"

#include "ovcore-objects-netobj.h"

#include <ovcp.h>
#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>

#include <memory>

#define DEBUG_TAG L"dc.winperf"

namespace
{
constexpr size_t METRIC_NAME_SIZE = 256;

// Appends the agent's list of that object, false on an agent error.
bool AppendObjectList(AgentConnection *connection, const wchar_t *format, const String &objectName, StringList *target)
{
   wchar_t metric[METRIC_NAME_SIZE];
   swprintf(metric, METRIC_NAME_SIZE, format, objectName.cstr());
   StringList *list = nullptr;
   if (connection->getList(metric, &list) != ERR_SUCCESS)
      return false;
   target->addAll(*list);
   delete list;
   return true;
}
} // namespace

bool WinPerfObject::readDataFromAgent(AgentConnection *connection)
{
   return AppendObjectList(connection, L"PDH.ObjectCounters(\"%ls\")", m_name, &m_counters) &&
          AppendObjectList(connection, L"PDH.ObjectInstances(\"%ls\")", m_name, &m_instances);
}

ObjectArray<WinPerfObject> *WinPerfObject::getWinPerfObjectsFromNode(const NetObj *node, AgentConnection *connection)
{
   StringList *names = nullptr;
   if (connection->getList(L"PDH.Objects", &names) != ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"WinPerfObject::getWinPerfObjectsFromNode(%ls [%u]): cannot read PDH.Objects list", node->getName(),
                      node->getId());
      return nullptr;
   }
   std::unique_ptr<StringList> owned(names);
   auto objects = std::make_unique<ObjectArray<WinPerfObject>>(names->size(), 16, Ownership::True);
   for (int i = 0; i < names->size(); i++)
   {
      auto candidate = std::make_unique<WinPerfObject>(names->get(i));
      if (candidate->readDataFromAgent(connection))
         objects->add(candidate.release());
      else
         ovlog_debug_tag(DEBUG_TAG, 5, L"WinPerfObject::getWinPerfObjectsFromNode(%ls [%u]): cannot read data for object \"%ls\"",
                         node->getName(), node->getId(), names->get(i));
   }
   return objects->isEmpty() ? nullptr : objects.release();
}

uint32_t WinPerfObject::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, m_name.cstr());
   msg->setField(baseId + 1, static_cast<int32_t>(m_counters.size()));
   msg->setField(baseId + 2, static_cast<int32_t>(m_instances.size()));
   uint32_t fieldId = baseId + 3;
   for (const StringList *list : {&m_counters, &m_instances})
   {
      for (int i = 0; i < list->size(); i++, fieldId++)
      {
         if (list->get(i) != nullptr)
            msg->setField(fieldId, list->get(i));
      }
   }
   return fieldId;
}
