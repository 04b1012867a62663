// Events turn into alarms here: a new alarm, or an update of the active one
// under the same key, and the links between parent and subordinate alarms.
#include "alarm-list.h"
#include "ovcore-events-alarm-row-queue.h"
#include "ovcore-events-event.h"
#include "ovcore-events-item-lookup.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-objects-lookup.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovtext.h>
#include <ovthreadpool.h>

#include <algorithm>
#include <cwchar>
#include <string>

#define ALARM_CREATION_DEBUG_TAG L"alarm"

// The message of an alarm_events row is cut to its column.
static const size_t ALARM_EVENT_MESSAGE_LIMIT = 2000;

std::atomic<bool> g_alarmRcaPending(false);
std::atomic<bool> g_alarmRcaNewAlarm(false);

void QueueAlarmEventRow(uint32_t alarmId, const Event *event)
{
   static const int sqlTypes[] = {DB_SQLTYPE_INTEGER, DB_SQLTYPE_BIGINT,  DB_SQLTYPE_INTEGER, DB_SQLTYPE_VARCHAR,
                                  DB_SQLTYPE_INTEGER, DB_SQLTYPE_INTEGER, DB_SQLTYPE_BIGINT,  DB_SQLTYPE_VARCHAR};
   wchar_t numbers[6][24];
   const wchar_t *message = event->getMessage().cstr();
   // Cut only when it is longer: the text is copied by the queue anyway.
   std::wstring cutMessage;
   if (wcslen(message) > ALARM_EVENT_MESSAGE_LIMIT)
   {
      cutMessage.assign(message, ALARM_EVENT_MESSAGE_LIMIT);
      message = cutMessage.c_str();
   }
   const wchar_t *texts[] = {IntegerToString(alarmId, numbers[0]),
                             IntegerToString(event->getId(), numbers[1]),
                             IntegerToString(event->getCode(), numbers[2]),
                             event->getName(),
                             IntegerToString(event->getSeverity(), numbers[3]),
                             IntegerToString(event->getSourceId(), numbers[4]),
                             IntegerToString(static_cast<int64_t>(event->getTimestamp()), numbers[5]),
                             message};
   QueueAlarmRowRequest(L"INSERT INTO alarm_events (alarm_id,event_id,event_code,event_name,severity,source_object_id,event_timestamp,message) "
                        L"VALUES (?,?,?,?,?,?,?,?)",
                        8, sqlTypes, texts);
}

bool Alarm::relateEvent(const Event *event)
{
   if (isEventRelated(event->getId()))
      return false;
   m_relatedEvents.push_back(event->getId());
   m_newestRelatedEventId = std::max(m_newestRelatedEventId, event->getId());
   return true;
}

bool Alarm::addRelatedEvent(const Event *event)
{
   if (!relateEvent(event))
      return false;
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

// A text is replaced only when it changed: an alarm updated again and again
// by one rule keeps its texts, and its database snapshots share them rather
// than copy them. A null text gives a null shared string.
static void ReplaceNullableText(SharedString *current, const wchar_t *text)
{
   bool same = (text == nullptr) ? current->isNull() : (!current->isNull() && wcscmp(current->cstr(), text) == 0);
   if (!same)
      *current = SharedString(text);
}

// The same for a text that is never null, cut to the limit.
static void ReplaceText(SharedString *current, const wchar_t *text, size_t limit)
{
   const wchar_t *value = (text != nullptr) ? text : L"";
   size_t length = wcsnlen(value, limit);
   if (current->isNull() || current->length() != length || wmemcmp(current->cstr(), value, length) != 0)
      *current = SharedString(String(value, length));
}

void Alarm::updateFromEvent(const Event *event, uint32_t parentAlarmId, const wchar_t *rcaScriptName, const uuid &ruleGuid,
                            const wchar_t *ruleDescription, int state, int severity, uint32_t timeout, uint32_t timeoutEvent,
                            uint32_t ackTimeout, const wchar_t *message, const wchar_t *impact, const std::vector<uint32_t> &categories)
{
   m_repeatCount++;
   m_parentAlarmId = parentAlarmId;
   ReplaceNullableText(&m_rcaScriptName, rcaScriptName);
   m_ruleGuid = ruleGuid;
   thread_local std::wstring sanitized;
   SanitizeAlarmRuleDescription(ruleDescription, &sanitized);
   ReplaceText(&m_ruleDescription, sanitized.c_str(), MAX_ALARM_RULE_DESCRIPTION);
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
   ReplaceText(&m_message, message, MAX_ALARM_MESSAGE);
   ReplaceNullableText(&m_impact, impact);
   m_categories = categories;

   NotifyAlarmChange(NOTIFY_ALARM_CHANGED, this);
   if (stateChanged)
   {
      executeHookScript();
      updateStateChangeLog(previousState, 0);
   }
   updateInDatabase();
}

// An event may still be in flight when its source object is being deleted:
// once the deletion has begun the object's alarms are about to go (or have
// gone), so such an event raises and updates none. Checked under the list
// lock, which the deletion of the object's alarms takes after the flag is
// set, so no alarm of the object outlives that deletion.
static bool IsLiveSource(uint32_t objectId)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if ((object != nullptr) && !object->isDeleteInitiated())
      return true;
   ovlog_debug_tag(ALARM_CREATION_DEBUG_TAG, 5, L"No alarm from an event of object %u: the object is gone", objectId);
   return false;
}

// What an update by key leaves to be done once the list lock is released.
struct KeyUpdateFollowUp
{
   uint32_t alarmId = 0;
   // The alarm did not hold the event yet: its alarm_events row is due.
   bool eventAdded = false;
   // Objects whose status is to be recalculated; 0 for none.
   uint32_t previousSource = 0;
   uint32_t source = 0;
};

// The active alarm under the key, updated from the event, or null when
// there is none.
static Alarm *UpdateAlarmByKey(const uuid &ruleGuid, const wchar_t *ruleDescription, const wchar_t *message, const wchar_t *key,
                               const wchar_t *impact, int severity, uint32_t timeout, uint32_t timeoutEvent, uint32_t parentAlarmId,
                               const wchar_t *rcaScriptName, Event *event, uint32_t ackTimeout, const std::vector<uint32_t> &categories,
                               KeyUpdateFollowUp *followUp)
{
   Alarm *alarm = g_alarmList.findByKey(key);
   if (alarm == nullptr)
      return nullptr;
   // An event processed again (a second matching rule, a replay) is no repeat.
   if (alarm->isEventRelated(event->getId()))
      return alarm;
   RelinkParent(alarm, parentAlarmId);
   uint32_t previousSource = alarm->getSourceObject();
   alarm->updateFromEvent(event, parentAlarmId, rcaScriptName, ruleGuid, ruleDescription, ALARM_STATE_OUTSTANDING, severity, timeout,
                          timeoutEvent, ackTimeout, message, impact, categories);
   followUp->alarmId = alarm->getAlarmId();
   followUp->eventAdded = alarm->relateEvent(event);
   if (previousSource != event->getSourceId())
   {
      RemoveFromObjectSeverityIndex(previousSource, alarm->getAlarmId(), false);
      followUp->previousSource = previousSource;
   }
   UpdateObjectSeverityIndex(event->getSourceId(), alarm, false);
   followUp->source = event->getSourceId();
   return alarm;
}

// The row and the status recalculations read nothing of the alarm list, so
// they run after its lock is released.
static void FinishKeyUpdate(const KeyUpdateFollowUp &followUp, const Event *event)
{
   if (followUp.eventAdded)
      QueueAlarmEventRow(followUp.alarmId, event);
   if (followUp.previousSource != 0)
      RecalculateObjectStatus(followUp.previousSource);
   if (followUp.source != 0)
      RecalculateObjectStatus(followUp.source);
}

// The item's comments, when it has any, become the alarm's first comment.
static void AddItemCommentsToAlarm(Alarm *alarm, const Event *event)
{
   if (event->getDciId() == 0)
      return;
   std::shared_ptr<NetObj> object = FindObjectById(event->getSourceId());
   if (object == nullptr)
      return;
   SharedString comments = FindEventItemComments(*object, event->getDciId());
   if (comments.isEmpty())
      return;
   uint32_t noteId = 0;
   alarm->updateAlarmComment(&noteId, comments.cstr(), 0, true);
}

// Zero, the alarm deleted, when its source object went meanwhile.
static uint32_t AddNewAlarm(Alarm *alarm, uint32_t parentAlarmId, const Event *event)
{
   uint32_t alarmId = alarm->getAlarmId();
   // No id was given (logged where it was refused): alarms listed under 0
   // would clash with each other in the list and in the database.
   if (alarmId == 0)
   {
      delete alarm;
      return 0;
   }
   uint32_t sourceObject = alarm->getSourceObject();
   {
      AlarmListLock lock;
      if (!IsLiveSource(sourceObject))
      {
         delete alarm;
         return 0;
      }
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
      KeyUpdateFollowUp followUp;
      {
         AlarmListLock lock;
         if (!IsLiveSource(event->getSourceId()))
            return 0;
         Alarm *alarm = UpdateAlarmByKey(ruleGuid, ruleDescription, message, key, impact, severity, timeout, timeoutEvent, parentAlarmId,
                                         rcaScriptName, event, ackTimeout, categories, &followUp);
         updated = (alarm != nullptr);
         if (updated && followUp.eventAdded)
            alarmId = alarm->getAlarmId();
         // An issue already opened for the alarm is kept (refused out of state).
         if (updated && openHelpdeskIssue)
            alarm->openHelpdeskIssue(nullptr);
      }
      FinishKeyUpdate(followUp, event);
   }
   if (!updated)
   {
      // Before an issue is opened for an alarm that could not stay.
      if (!IsLiveSource(event->getSourceId()))
         return 0;
      auto alarm = new Alarm(event, parentAlarmId, rcaScriptName, ruleGuid, ruleDescription, message, key, impact, severity, timeout,
                             timeoutEvent, ackTimeout, categories);
      if (openHelpdeskIssue)
         alarm->openHelpdeskIssue(nullptr);
      alarmId = AddNewAlarm(alarm, parentAlarmId, event);
      if (alarmId == 0)
         return 0;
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
