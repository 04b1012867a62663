// The two timer passes of the alarm manager: the watchdog's (time-outs and
// expiry, holding the list lock for the whole scan, which only queues the
// events it posts) and the root-cause analyser's, whose scripts run on
// copies without the lock.
#include "alarm-list.h"
#include "alarm-manager.h"

#include "ovcore-events-builder.h"
#include "ovcore-events-event-script.h"
#include "ovcore-events-templates.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"

#include <ovlog.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

#include <memory>
#include <vector>

static const wchar_t ALARM_WATCHDOG_TAG[] = L"alarm";

// Posts the event configured on the alarm, with the alarm's source object as its source. The
// parameters carry the alarm's ID, message, key and original event code for the rules that handle
// it.
static void PostAlarmTimeoutEvent(const Alarm &alarm, bool withEventName)
{
   EventBuilder event(alarm.getTimeoutEvent(), alarm.getSourceObject());
   event.param(L"alarmId", alarm.getAlarmId())
       .param(L"alarmMessage", alarm.getMessage().cstr())
       .param(L"alarmKey", alarm.getKey().cstr())
       .param(L"originalEventCode", alarm.getSourceEventCode());
   if (withEventName)
   {
      // An event code without a known name is shown in brackets, so code 1234 gives "[1234]" and
      // the parameter is never left empty.
      wchar_t name[64];
      if (!EventNameFromCode(alarm.getSourceEventCode(), name))
         swprintf(name, 64, L"[%u]", alarm.getSourceEventCode());
      event.param(L"originalEventName", name);
   }
   event.post();
}

// Fires only after the limit has passed: with a last change at 1000 and a time-out of 60, nothing
// happens at 1060 and the event is posted at 1061. Any change of the last change time starts the
// wait again.
static void CheckOutstandingTimeout(Alarm *alarm, time_t now)
{
   if ((alarm->getTimeout() == 0) || (alarm->getStateCode() != ALARM_STATE_OUTSTANDING) ||
       (alarm->getLastChangeTime() + alarm->getTimeout() >= now))
      return;
   ovlog_debug_tag(ALARM_WATCHDOG_TAG, 5, L"Outstanding timeout: alarm_id=%u, last_change=%lld, timeout=%u, now=%lld", alarm->getAlarmId(),
                   static_cast<long long>(alarm->getLastChangeTime()), alarm->getTimeout(), static_cast<long long>(now));
   PostAlarmTimeoutEvent(*alarm, true);
   // Clearing the time-out makes the event a one-time matter; otherwise every pass would post it
   // again. Saving it keeps that so after a restart.
   alarm->clearTimeout();
   alarm->updateInDatabase();
}

// The time-out is a point in time here, not a duration, and is due as soon as the clock reaches
// it. Alarms acknowledged without the sticky flag are passed over.
static void CheckAckTimeout(Alarm *alarm, time_t now)
{
   if ((alarm->getAckTimeout() == 0) || !alarm->isSticky() || (now < alarm->getAckTimeout()))
      return;
   ovlog_debug_tag(ALARM_WATCHDOG_TAG, 5, L"Acknowledgment timeout: alarm_id=%u, timeout=%lld, now=%lld", alarm->getAlarmId(),
                   static_cast<long long>(alarm->getAckTimeout()), static_cast<long long>(now));
   PostAlarmTimeoutEvent(*alarm, false);
   alarm->clearAckTimeout();
   alarm->updateInDatabase();
   NotifyAlarmChange(NOTIFY_ALARM_CHANGED, alarm);
}

// An open helpdesk issue keeps a resolved alarm until the issue is closed.
static bool IsExpired(const Alarm &alarm, time_t now, uint32_t expiration)
{
   // An expiration of 0 turns expiry off. With a last change at 1000 and 600 seconds, the alarm
   // expires from 1600 on.
   if ((expiration == 0) || (alarm.getStateCode() != ALARM_STATE_RESOLVED) || (now < alarm.getLastChangeTime() + expiration) ||
       (alarm.getHelpDeskState() == ALARM_HELPDESK_OPEN))
      return false;
   ovlog_debug_tag(ALARM_WATCHDOG_TAG, 5, L"Resolve timeout: alarm_id=%u, last_change=%lld, timeout=%u, now=%lld", alarm.getAlarmId(),
                   static_cast<long long>(alarm.getLastChangeTime()), expiration, static_cast<long long>(now));
   return true;
}

// One clock reading serves the whole pass, so all alarms are measured against the same moment.
void RunAlarmWatchdogPass()
{
   AlarmListLock lock;
   time_t now = GetAlarmClockTime();
   uint32_t expiration = GetAlarmResolveExpirationTime();
   // Expired alarms are set aside during the walk and removed after it, because removal changes
   // the list being walked.
   std::vector<Alarm *> expired;
   g_alarmList.forEach(
       [&](Alarm *alarm)
       {
          CheckOutstandingTimeout(alarm, now);
          CheckAckTimeout(alarm, now);
          if (IsExpired(*alarm, now, expiration))
             expired.push_back(alarm);
       });
   for (Alarm *alarm : expired)
   {
      // Terminates on behalf of user 0, with a notification for each alarm and without touching
      // subordinates. The removal from the list comes last, since the index update still reads the
      // alarm.
      alarm->resolve(0, nullptr, true, true, false);
      RemoveFromObjectSeverityIndex(alarm->getSourceObject(), alarm->getAlarmId(), true);
      g_alarmList.remove(alarm);
   }
}

// Copies of the alarms that have a root-cause script and no parent.
static std::vector<std::unique_ptr<Alarm>> CollectRootCauseCandidates()
{
   std::vector<std::unique_ptr<Alarm>> candidates;
   AlarmListLock lock;
   g_alarmList.forEach(
       [&](Alarm *alarm)
       {
          // Copies are taken because the scripts run after the lock is released, when the alarms
          // in the list may change or go. Alarms that already have a parent are not analysed
          // again.
          if (!alarm->getRcaScriptName().isNull() && (alarm->getRcaScriptName().cstr()[0] != 0) && (alarm->getParentAlarmId() == 0))
             candidates.push_back(std::make_unique<Alarm>(alarm, false));
       });
   ovlog_debug_tag(ALARM_WATCHDOG_TAG, 5, L"%d alarms for re-evaluation by background root cause analyzer", static_cast<int>(candidates.size()));
   return candidates;
}

// Looks the alarm up again by ID, because it may have been removed while the script ran; in that
// case the result is dropped.
static void SetFoundParent(uint32_t alarmId, uint32_t parentAlarmId)
{
   AlarmListLock lock;
   Alarm *alarm = g_alarmList.find(alarmId);
   if (alarm != nullptr)
      alarm->updateParentAlarm(parentAlarmId);
}

// Runs the alarm's script on its source object. A script that returns an Alarm object names the
// parent; any other result leaves the alarm as it is.
static void AnalyzeRootCause(const Alarm &candidate)
{
   std::shared_ptr<NetObj> source = FindObjectById(candidate.getSourceObject());
   const wchar_t *scriptName = candidate.getRcaScriptName().cstr();
   ScriptVMHandle handle = CreateServerScriptVM(scriptName, source, nullptr);
   if (!handle.isValid())
      return;
   // Has to be set before the script runs, so that the restriction covers the whole run.
   if (IsServerFlagSet(AF_RESTRICT_SCRIPT_WRITES))
      handle.vm->setSecurityContext(new OVSL_ReadOnlySecurityContext());
   std::unique_ptr<Event> event(LoadEventFromDatabase(candidate.getSourceEventId()));
   // The event that raised the alarm may not be found in the database; the script then runs
   // without the event global.
   if (event != nullptr)
      SetEventScriptGlobal(handle.vm, event.get());
   if (handle.vm->run())
   {
      OVSL_Value *result = handle.vm->getResult();
      if ((result != nullptr) && result->isObject(L"Alarm"))
      {
         // This pointer leads into an object held by the VM, so the parent's ID has to be read
         // before the VM is deleted below.
         auto parent = static_cast<const Alarm *>(result->getValueAsObject()->getData());
         ovlog_debug_tag(ALARM_WATCHDOG_TAG, 5, L"Background root cause analysis script in has found parent alarm %u (%ls)",
                         parent->getAlarmId(), parent->getMessage().cstr());
         SetFoundParent(candidate.getAlarmId(), parent->getAlarmId());
      }
   }
   else
   {
      ReportScriptError(L"Alarm", source.get(), 0, handle.vm->getErrorText(), L"%ls", scriptName);
      ovlog_write_tag(OVLOG_ERROR, ALARM_WATCHDOG_TAG, L"Failed to execute background root cause analysis script %ls (%ls)", scriptName,
                      handle.vm->getErrorText());
   }
   delete handle.vm;
}

// The candidates are analysed one after another on the calling thread, and the list lock is taken
// only to copy them and to store each parent found.
void RunRootCauseUpdate()
{
   for (const auto &candidate : CollectRootCauseCandidates())
      AnalyzeRootCause(*candidate);
}
