#include "alarm-list.h"
#include "alarm-writer.h"
#include "ovcore-events.h"

#include <atomic>

bool InitAlarmManager()
{
   return true;
}

void StartAlarmManagerThreads()
{
   StartAlarmWriter();
}

void ShutdownAlarmManager()
{
   StopAlarmWriter();
}

static std::atomic<int64_t> s_lastStateChangeRecordId(0);

int64_t NextAlarmStateChangeRecordId()
{
   return s_lastStateChangeRecordId.fetch_add(1) + 1;
}

bool InitIncidentManager()
{
   return true;
}

void ShutdownIncidentManager() {}
