// The server actions of a matching rule: each runs at once or, with a
// delay, as a one-time scheduled task under its timer key; a blocking key
// held by any scheduled task (a delayed action or a snooze) holds the
// action back, and timer cancellations delete the tasks of their keys.
#include "ovcore-events-action-execution.h"
#include "ovcore-events-actions.h"
#include "ovcore-events-alarms.h"
#include "ovcore-events-event.h"
#include "ovcore-events-rule.h"
#include "ovcore-kernel-scheduler.h"

#include <ovlog.h>
#include <ovtext.h>

#include <memory>

// Carries out the action and timer lists of a rule for one event. executeActions and cancelTimers
// each look the alarm up once, own it until they return, and pass it on for text expansion; it may
// be null. executeAction then checks the blocking key, runs or schedules the action and sets the
// snooze. Scheduled tasks found by key are the state that links one event with later ones.
#define DEBUG_TAG L"event.policy"

// With 10-digit IDs, a 20-digit event ID and a 36-character GUID the text has 103 characters, so
// the cut at 127 takes nothing off.
static String DelayedTaskParameters(uint32_t actionId, const Event &event, uint32_t alarmId, const uuid &ruleGuid)
{
   return String::format(L"action=%u;event=%llu;alarm=%u;rule=%ls", actionId, static_cast<unsigned long long>(event.getId()), alarmId,
                         ruleGuid.toString().cstr())
       .left(127);
}

// Null for an empty template or expansion: the task then has no key.
static String ExpandTimerKey(const SharedString &keyTemplate, const Event &event, const Alarm *alarm)
{
   return keyTemplate.isEmpty() ? String() : event.expandText(keyTemplate, alarm);
}

// The pointer belongs to key, so key must outlive the call it is passed to.
static const wchar_t *KeyOrNull(const String &key)
{
   return key.isEmpty() ? nullptr : key.cstr();
}

void EPRule::executeAction(const ActionExecutionConfiguration &entry, Event *event, const Alarm *alarm, EventRuleExecution *execution) const
{
   String blockingKey = ExpandTimerKey(entry.blockingTimerKey, *event, alarm);
   // A blocked action returns here: it records no effect and does not renew the snooze.
   if (!blockingKey.isEmpty() && (CountScheduledTasksByKey(blockingKey) > 0))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Action %u execution blocked by timer \"%ls\" key", entry.actionId, blockingKey.cstr());
      return;
   }
   uint32_t alarmId = (alarm != nullptr) ? alarm->getAlarmId() : 0;
   uint32_t delay = ParseDuration(event->expandText(entry.timerDelay, alarm), 0);
   if (delay > 0)
   {
      String comment = String::format(L"Delayed action execution for event %ls", event->getName()).left(255);
      // When this key expands to the same text as the blocking key, the pending task holds back
      // further runs of the action.
      String key = ExpandTimerKey(entry.timerKey, *event, alarm);
      AddOneTimeScheduledTask(L"Execute.Action", SchedulerNow() + delay, DelayedTaskParameters(entry.actionId, *event, alarmId, m_guid),
                              new ActionExecutionTransientData(event, alarm, m_guid, m_comments), 0, event->getSourceId(),
                              SYSTEM_ACCESS_FULL, comment, KeyOrNull(key), true);
   }
   else
   {
      ExecuteAction(entry.actionId, event, alarm, m_guid, m_comments);
   }
   if (execution != nullptr)
      execution->addEffect("action", entry.actionId, delay > 0, false, GetActionName(entry.actionId));

   uint32_t snooze = ParseDuration(event->expandText(entry.snoozeTime, alarm), 0);
   // The placeholder task carries the blocking key expanded above, so the check at the top finds
   // it for later events. The snooze counts from now, even when the action itself is delayed.
   if ((snooze > 0) && !entry.blockingTimerKey.isEmpty())
   {
      String comment = String::format(L"Snooze action execution for event %ls", event->getName()).left(255);
      AddOneTimeScheduledTask(L"Dummy", SchedulerNow() + snooze, DelayedTaskParameters(entry.actionId, *event, alarmId, m_guid), nullptr, 0,
                              event->getSourceId(), SYSTEM_ACCESS_FULL, comment, KeyOrNull(blockingKey), true);
   }
}

void EPRule::executeActions(Event *event, uint32_t alarmId, EventRuleExecution *execution) const
{
   std::unique_ptr<Alarm> alarm(FindAlarmById(alarmId));
   for (const ActionExecutionConfiguration &entry : m_actions)
   {
      if (!entry.active)
      {
         ovlog_debug_tag(DEBUG_TAG, 6, L"Action %u will not be executed, because id disabled", entry.actionId);
         continue;
      }
      executeAction(entry, event, alarm.get(), execution);
   }
}

void EPRule::cancelTimers(Event *event, uint32_t alarmId, EventRuleExecution *execution) const
{
   std::unique_ptr<Alarm> alarm(FindAlarmById(alarmId));
   for (const wchar_t *keyTemplate : m_timerCancellations)
   {
      String key = event->expandText(keyTemplate, alarm.get());
      // Expansion with the present event must give the same text the delayed task was stored
      // under. An empty key or one without tasks is neither logged nor recorded.
      if (key.isEmpty() || (DeleteScheduledTasksByKey(key) == 0))
         continue;
      ovlog_debug_tag(DEBUG_TAG, 6, L"Delayed action execution with key \"%ls\" cancelled", key.cstr());
      if (execution != nullptr)
         execution->addEffect("timer-cancel", key);
   }
}
