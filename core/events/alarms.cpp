#include "ovcore-events.h"

void LoadAlarmCategories() {}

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

bool InitIncidentManager()
{
   return true;
}

void ShutdownIncidentManager() {}
