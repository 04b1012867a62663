// Events turn into alarms here: a new alarm, or an update of the active one
// under the same key, and the links between parent and subordinate alarms.
#include "alarm-list.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll-writer.h"
#include "ovcore-events-event.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-server.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovthreadpool.h>

#include <algorithm>

#define ALARM_CREATION_DEBUG_TAG L"alarm"

std::atomic<bool> g_alarmRcaPending(false);
std::atomic<bool> g_alarmRcaNewAlarm(false);

static void QueueAlarmEventRow(uint32_t alarmId, const Event *event)
{
   static const int sqlTypes[] = {DB_SQLTYPE_INTEGER, DB_SQLTYPE_BIGINT,  DB_SQLTYPE_INTEGER, DB_SQLTYPE_VARCHAR,
                                  DB_SQLTYPE_INTEGER, DB_SQLTYPE_INTEGER, DB_SQLTYPE_BIGINT,  DB_SQLTYPE_VARCHAR};
   String values[] = {String::format(L"%u", alarmId),
                      String::format(L"%llu", static_cast<unsigned long long>(event->getId())),
                      String::format(L"%u", event->getCode()),
                      String(event->getName()),
                      String::format(L"%d", event->getSeverity()),
                      String::format(L"%u", event->getSourceId()),
                      String::format(L"%lld", static_cast<long long>(event->getTimestamp())),
                      String(CutAlarmText(event->getMessage().cstr(), 2000).cstr())};
   const wchar_t *texts[8];
   for (int i = 0; i < 8; i++)
      texts[i] = values[i].cstr();
   QueueSQLRequest(L"INSERT INTO alarm_events (alarm_id,event_id,event_code,event_name,severity,source_object_id,event_timestamp,message) "
                   L"VALUES (?,?,?,?,?,?,?,?)",
                   8, sqlTypes, texts);
}

bool Alarm::addRelatedEvent(const Event *event)
{
   if (isEventRelated(event->getId()))
      return false;
   m_relatedEvents.push_back(event->getId());
   m_newestRelatedEventId = std::max(m_newestRelatedEventId, event->getId());
   QueueAlarmEventRow(m_alarmId, event);
   return true;
}

void Alarm::addSubordinateAlarm(uint32_t alarmId)
{
   if (std::find(m_subordinateAlarms.begin(), m_subordinateAlarms.end(), alarmId) == m_subordinateAlarms.end())
      m_subordinateAlarms.push_back(alarmId);
}

void Alarm::removeSubordinateAlarm(uint32_t alarmId)
{
   ovlog_debug_tag(ALARM_CREATION_DEBUG_TAG, 6, L"Removing subordinate alarm %u from alarm %u", alarmId, m_alarmId);
   m_subordinateAlarms.erase(std::remove(m_subordinateAlarms.begin(), m_subordinateAlarms.end(), alarmId), m_subordinateAlarms.end());
   NotifyAlarmChangeAsync(this);
}

// Moves the alarm from its old parent to the new one; the caller sets the
// parent ID.
static void RelinkParent(Alarm *alarm, uint32_t newParentId)
{
   if (alarm->getParentAlarmId() == newParentId)
      return;
   Alarm *oldParent = g_alarmList.find(alarm->getParentAlarmId());
   if (oldParent != nullptr)
      oldParent->removeSubordinateAlarm(alarm->getAlarmId());
   Alarm *newParent = (newParentId != 0) ? g_alarmList.find(newParentId) : nullptr;
   if (newParent != nullptr)
      newParent->addSubordinateAlarm(alarm->getAlarmId());
}

void Alarm::updateParentAlarm(uint32_t parentAlarmId)
{
   RelinkParent(this, parentAlarmId);
   m_parentAlarmId = parentAlarmId;
   NotifyAlarmChange(NOTIFY_ALARM_CHANGED, this);
   updateInDatabase();
}

void Alarm::updateFromEvent(const Event *event, uint32_t parentAlarmId, const wchar_t *rcaScriptName, const uuid &ruleGuid,
                            const wchar_t *ruleDescription, int state, int severity, uint32_t timeout, uint32_t timeoutEvent,
                            uint32_t ackTimeout, const wchar_t *message, const wchar_t *impact, const std::vector<uint32_t> &categories)
{
   m_repeatCount++;
   m_parentAlarmId = parentAlarmId;
   m_rcaScriptName = SharedString(rcaScriptName);
   m_ruleGuid = ruleGuid;
   m_ruleDescription = SanitizedAlarmRuleDescription(ruleDescription);
   m_lastChangeTime = GetAlarmClockTime();
   m_sourceObject = event->getSourceId();
   m_dciId = event->getDciId();

   int previousState = m_state & ALARM_STATE_MASK;
   bool stateChanged = !isSticky() && m_state != state;
   if (stateChanged)
      m_state = static_cast<uint8_t>(state);

   m_sourceEventId = event->getId();
   m_sourceEventCode = event->getCode();
   m_currentSeverity = static_cast<uint8_t>(severity);
   m_timeout = timeout;
   m_timeoutEvent = timeoutEvent;
   if (!isSticky())
      m_ackTimeout = ackTimeout;
   m_message = CutAlarmText(message, MAX_ALARM_MESSAGE);
   m_impact = SharedString(impact);
   m_categories = categories;

   NotifyAlarmChange(NOTIFY_ALARM_CHANGED, this);
   if (stateChanged)
   {
      executeHookScript();
      updateStateChangeLog(previousState, 0);
   }
   updateInDatabase();
}

// The objects whose status an update by key changed; 0 where none.
struct ObjectsToRecalculate
{
   uint32_t previousSource = 0;
   uint32_t source = 0;
};

// The active alarm under the key, updated from the event, or null when
// there is none. eventAdded: the alarm did not hold the event yet. The
// severity index changes here, under the list lock, so it follows the
// alarm's own order of updates; the status recalculation it calls for is
// left to the caller, after the lock.
static Alarm *UpdateAlarmByKey(const uuid &ruleGuid, const wchar_t *ruleDescription, const wchar_t *message, const wchar_t *key,
                               const wchar_t *impact, int severity, uint32_t timeout, uint32_t timeoutEvent, uint32_t parentAlarmId,
                               const wchar_t *rcaScriptName, Event *event, uint32_t ackTimeout, const std::vector<uint32_t> &categories,
                               bool *eventAdded, ObjectsToRecalculate *recalculate)
{
   Alarm *alarm = g_alarmList.findByKey(key);
   if (alarm == nullptr)
      return nullptr;
   // An event processed again (a second matching rule, a replay) is no repeat.
   if (alarm->isEventRelated(event->getId()))
   {
      *eventAdded = false;
      return alarm;
   }
   RelinkParent(alarm, parentAlarmId);
   uint32_t previousSource = alarm->getSourceObject();
   alarm->updateFromEvent(event, parentAlarmId, rcaScriptName, ruleGuid, ruleDescription, ALARM_STATE_OUTSTANDING, severity, timeout,
                          timeoutEvent, ackTimeout, message, impact, categories);
   *eventAdded = alarm->addRelatedEvent(event);
   if (previousSource != event->getSourceId())
   {
      RemoveFromObjectSeverityIndex(previousSource, alarm->getAlarmId(), false);
      recalculate->previousSource = previousSource;
   }
   UpdateObjectSeverityIndex(event->getSourceId(), alarm, false);
   recalculate->source = event->getSourceId();
   return alarm;
}

// The item's comments, when it has any, become the alarm's first comment.
static void AddItemCommentsToAlarm(Alarm *alarm, const Event *event)
{
   if (event->getDciId() == 0)
      return;
   std::shared_ptr<NetObj> object = FindObjectById(event->getSourceId());
   if (object == nullptr || !object->isDataCollectionTarget())
      return;
   std::shared_ptr<DCObject> item = static_cast<DataCollectionTarget *>(object.get())->getDCObjectById(event->getDciId(), 0);
   if (item == nullptr)
      return;
   SharedString comments = item->getComments();
   if (comments.isEmpty())
      return;
   uint32_t noteId = 0;
   alarm->updateAlarmComment(&noteId, comments.cstr(), 0, true);
}

static uint32_t AddNewAlarm(Alarm *alarm, uint32_t parentAlarmId, const Event *event)
{
   uint32_t alarmId = alarm->getAlarmId();
   uint32_t sourceObject = alarm->getSourceObject();
   {
      AlarmListLock lock;
      ovlog_debug_tag(ALARM_CREATION_DEBUG_TAG, 7, L"AlarmManager: adding new active alarm, current alarm count %d", g_alarmList.size());
      g_alarmList.add(alarm);
      UpdateObjectSeverityIndex(sourceObject, alarm, false);
      alarm->createInDatabase();
      Alarm *parent = (parentAlarmId != 0) ? g_alarmList.find(parentAlarmId) : nullptr;
      if (parent != nullptr)
      {
         parent->addSubordinateAlarm(alarmId);
         NotifyAlarmChange(NOTIFY_ALARM_CHANGED, parent);
      }
      AddItemCommentsToAlarm(alarm, event);
      NotifyAlarmChange(NOTIFY_NEW_ALARM, alarm);
   }
   RecalculateObjectStatus(sourceObject);
   return alarmId;
}

uint32_t CreateNewAlarm(const uuid &ruleGuid, const wchar_t *ruleDescription, const wchar_t *message, const wchar_t *key,
                        const wchar_t *impact, int severity, uint32_t timeout, uint32_t timeoutEvent, uint32_t parentAlarmId,
                        const wchar_t *rcaScriptName, Event *event, uint32_t ackTimeout, const std::vector<uint32_t> &categories,
                        bool openHelpdeskIssue, bool requestAIComment)
{
   uint32_t alarmId = 0;
   bool updated = false;
   if (key != nullptr && *key != 0)
   {
      ObjectsToRecalculate recalculate;
      {
         AlarmListLock lock;
         bool eventAdded = false;
         Alarm *alarm = UpdateAlarmByKey(ruleGuid, ruleDescription, message, key, impact, severity, timeout, timeoutEvent, parentAlarmId,
                                         rcaScriptName, event, ackTimeout, categories, &eventAdded, &recalculate);
         updated = (alarm != nullptr);
         if (updated && eventAdded)
            alarmId = alarm->getAlarmId();
         // An issue already opened for the alarm is kept (refused out of state).
         if (updated && openHelpdeskIssue)
            alarm->openHelpdeskIssue(nullptr);
      }
      // Status calculation reads only the severity index, which has its own
      // locks, and walks all the object's items: the other event workers
      // need not wait for it.
      if (recalculate.previousSource != 0)
         RecalculateObjectStatus(recalculate.previousSource);
      if (recalculate.source != 0)
         RecalculateObjectStatus(recalculate.source);
   }
   if (!updated)
   {
      auto alarm = new Alarm(event, parentAlarmId, rcaScriptName, ruleGuid, ruleDescription, message, key, impact, severity, timeout,
                             timeoutEvent, ackTimeout, categories);
      if (openHelpdeskIssue)
         alarm->openHelpdeskIssue(nullptr);
      alarmId = AddNewAlarm(alarm, parentAlarmId, event);
      QueueAlarmEventRow(alarmId, event);
      if (requestAIComment)
         ThreadPoolExecute(g_mainThreadPool, AddAIAssistantComment, alarmId);
   }

   if (g_alarmRcaPending.load())
      g_alarmRcaNewAlarm.store(true);
   else if (parentAlarmId == 0 && rcaScriptName != nullptr && *rcaScriptName != 0)
      g_alarmRcaPending.store(true);
   return alarmId;
}
