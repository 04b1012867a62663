// Handlers of the scheduled tasks that the event processing rules add. A
// delayed action keeps its event and alarm in memory with its task; after a
// restart only the task's text is left, and the handler reads them back.
#include "ovcore-events-action-execution.h"
#include "ovcore-events-alarms.h"
#include "ovcore-events-event.h"
#include "ovcore-events.h"

#include <ovdb.h>
#include <ovlog.h>

#include <cwchar>
#include <memory>

#define DEBUG_TAG L"action"

// The value of name in "name=value;name=value"; empty when absent.
static String NamedOption(const wchar_t *options, const wchar_t *name)
{
   StringList items = String((options != nullptr) ? options : L"").split(L";");
   size_t length = wcslen(name);
   for (int i = 0; i < items.size(); i++)
   {
      const wchar_t *item = items.get(i);
      if ((wcsncmp(item, name, length) == 0) && (item[length] == L'='))
         return String(&item[length + 1]);
   }
   return String();
}

static uint64_t NamedNumber(const wchar_t *options, const wchar_t *name)
{
   return wcstoull(NamedOption(options, name), nullptr, 10);
}

static String ReadRuleDescription(const uuid &ruleGuid)
{
   String description;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT comments FROM event_policy WHERE rule_guid=?");
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, ruleGuid);
      db_result_t *result = DBSelectPrepared(stmt);
      if (result != nullptr)
      {
         if (DBGetNumRows(result) > 0)
            description = DBGetFieldAsString(result, 0, 0);
         DBFreeResult(result);
      }
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return description;
}

// What a task of the last run left: the event from the event log, the
// alarm from memory or its row.
struct RestoredActionData
{
   std::unique_ptr<Event> event;
   std::unique_ptr<Alarm> alarm;
   uuid ruleGuid;
   String ruleDescription;
};

static RestoredActionData RestoreActionData(const wchar_t *options)
{
   RestoredActionData data;
   uint64_t eventId = NamedNumber(options, L"event");
   if (eventId != 0)
      data.event.reset(LoadEventFromDatabase(eventId));
   uint32_t alarmId = static_cast<uint32_t>(NamedNumber(options, L"alarm"));
   if (alarmId != 0)
   {
      Alarm *alarm = FindAlarmById(alarmId);
      data.alarm.reset((alarm != nullptr) ? alarm : LoadAlarmFromDatabase(alarmId));
   }
   String rule = NamedOption(options, L"rule");
   data.ruleGuid = rule.isEmpty() ? uuid::NULL_UUID : uuid::parse(rule);
   if (!data.ruleGuid.isNull())
      data.ruleDescription = ReadRuleDescription(data.ruleGuid);
   return data;
}

void ExecuteActionTask(const std::shared_ptr<ScheduledTaskParameters> &parameters)
{
   uint32_t actionId = static_cast<uint32_t>(NamedNumber(parameters->m_persistentData, L"action"));
   auto kept = dynamic_cast<const ActionExecutionTransientData *>(parameters->m_transientData);
   RestoredActionData restored;
   if (kept == nullptr)
      restored = RestoreActionData(parameters->m_persistentData);
   const Event *event = (kept != nullptr) ? kept->getEvent() : restored.event.get();
   if (event == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Cannot execute scheduled action [%u] on node [%u]: original event is unavailable", actionId,
                      parameters->m_objectId);
      return;
   }
   ovlog_debug_tag(DEBUG_TAG, 4, L"Executing scheduled action [%u] for event %ls on node [%u]", actionId, event->getName(),
                   parameters->m_objectId);
   if (kept != nullptr)
      ExecuteAction(actionId, event, kept->getAlarm(), kept->getRuleGuid(), kept->getRuleDescription());
   else
      ExecuteAction(actionId, event, restored.alarm.get(), restored.ruleGuid, restored.ruleDescription);
}
