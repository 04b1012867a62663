// Running server actions for the events that rules match: at once, or later
// through the one-time scheduled task "Execute.Action", which receives the
// event and alarm kept with it in memory or, after a restart, reads them
// back from the database. Every run ends in one row of
// server_action_execution_log (written soon after, see
// FlushActionExecutionLog); a failed run of a command, agent action, SSH
// command or script also posts SYS_ACTION_EXECUTION_FAILURE.
//
// Thread-safety: any thread. Commands, agent actions, SSH commands and
// scripts run on the main thread pool, so ExecuteAction may return before
// they end and runs of one rule finish in any order. An execution works on
// the action record as it was when it started.
#pragma once

#include "ovcore-kernel-scheduler.h"

#include <ovstring.h>
#include <ovuuid.h>

#include <cstdint>
#include <memory>

class Alarm;
class Event;

// What a delayed execution keeps for its task; owns its copies.
class ActionExecutionTransientData : public ScheduledTaskTransientData
{
 public:
   // Copies the event and the alarm (which may be null).
   ActionExecutionTransientData(const Event *event, const Alarm *alarm, const uuid &ruleGuid, const wchar_t *ruleDescription);
   ~ActionExecutionTransientData() override;

   const Event *getEvent() const { return m_event.get(); }
   const Alarm *getAlarm() const { return m_alarm.get(); }
   const uuid &getRuleGuid() const { return m_ruleGuid; }
   const wchar_t *getRuleDescription() const { return m_ruleDescription.cstr(); }

 private:
   std::unique_ptr<Event> m_event;
   std::unique_ptr<Alarm> m_alarm;
   uuid m_ruleGuid;
   String m_ruleDescription;
};

// The execution log's rows are written in batches by a thread of their own
// while it runs (from InitActions to ShutdownActions), else at once.
void StartActionExecutionLogWriter();
void StopActionExecutionLogWriter();
// Returns once every row queued so far is written.
void FlushActionExecutionLog();

// Nothing for an unknown or disabled action. alarm and ruleDescription may
// be null.
void ExecuteAction(uint32_t actionId, const Event *event, const Alarm *alarm, const uuid &ruleGuid, const wchar_t *ruleDescription);
