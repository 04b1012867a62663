#include "ovcore-events.h"
#include "ovcore-object-status.h"

bool InitAlarmManager()
{
   return true;
}

void StartAlarmManagerThreads() {}

void ShutdownAlarmManager() {}

bool DeleteObjectAlarms(uint32_t, db_handle_t *)
{
   return true;
}

void ResolveAlarmByDCObjectId(uint32_t, bool) {}

bool InitIncidentManager()
{
   return true;
}

void ShutdownIncidentManager() {}

int GetMostCriticalAlarmSeverity(uint32_t)
{
   return STATUS_UNKNOWN;
}
