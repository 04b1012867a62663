// The installed queue of the alarms' rows.
#include "ovcore-events-alarm-row-queue.h"

// Passes alarm row statements to one installed handler; while the handler is null, requests are
// silently dropped.
static AlarmRowQueue s_alarmRowQueue = nullptr;

void SetAlarmRowQueue(AlarmRowQueue queue)
{
   s_alarmRowQueue = queue;
}

void QueueAlarmRowRequest(const wchar_t *query, int count, const int *sqlTypes, const wchar_t *const *values)
{
   if (s_alarmRowQueue != nullptr)
      s_alarmRowQueue(query, count, sqlTypes, values);
}
