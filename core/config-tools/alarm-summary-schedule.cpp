// The recurrent system task of the alarm summary e-mail, kept in line with its settings: it
// exists while the summary is enabled and follows the configured schedule.
#include "ovcore-config-tools.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-scheduler.h"

#include <ovrcc.h>

#include <cwchar>
#include <mutex>

// Creates, updates or deletes one recurrent task so that it matches the summary's settings.
// Startup and the setting change handler both go through ApplyEnabled, and scheduling looks the
// task up by its handler id first, so repeated calls adjust the existing task instead of adding
// another.
#define ALARM_SUMMARY_TASK L"Alarms.SendSummaryEmail"

uint32_t ScheduleAlarmSummaryEmail()
{
   wchar_t schedule[256];
   ConfigReadStr(L"Alarms.SummaryEmail.Schedule", schedule, 256, L"0 0 * * *");
   ScheduledTask *task = FindScheduledTaskByHandlerId(ALARM_SUMMARY_TASK, false);
   if (task == nullptr)
      return AddRecurrentScheduledTask(ALARM_SUMMARY_TASK, schedule, L"", nullptr, 0, 0, SYSTEM_ACCESS_FULL, L"", nullptr, true);

   // Schedule and id are copied under the task's lock, and the lock is released before the update,
   // which needs only the id.
   task->lock();
   SharedString current = task->getSchedule();
   uint64_t taskId = task->getId();
   task->unlock();
   // An unchanged schedule leaves the task untouched.
   if (!wcscmp(current.cstr(), schedule))
      return RCC_SUCCESS;
   return UpdateRecurrentScheduledTask(taskId, ALARM_SUMMARY_TASK, schedule, L"", nullptr, L"", 0, 0, SYSTEM_ACCESS_FULL, false, true);
}

static void ApplyEnabled(bool enabled)
{
   if (enabled)
      ScheduleAlarmSummaryEmail();
   else
      DeleteScheduledTaskByHandlerId(ALARM_SUMMARY_TASK);
}

static void OnAlarmSummarySettingChange(const wchar_t *name, const wchar_t *value)
{
   // Any nonzero number enables the summary. A new schedule matters only while it is enabled;
   // otherwise it is read when the summary is next switched on.
   if (!wcscmp(name, L"Alarms.SummaryEmail.Enable"))
      ApplyEnabled(wcstoul(value, nullptr, 0) != 0);
   else if (!wcscmp(name, L"Alarms.SummaryEmail.Schedule") && ConfigReadBoolean(L"Alarms.SummaryEmail.Enable", false))
      ScheduleAlarmSummaryEmail();
}

void StartAlarmSummaryEmail()
{
   static std::once_flag s_handlerRegistered;
   std::call_once(s_handlerRegistered, [] { RegisterConfigChangeHandler(L"Alarms.SummaryEmail.", OnAlarmSummarySettingChange); });
   ApplyEnabled(ConfigReadBoolean(L"Alarms.SummaryEmail.Enable", false));
}
