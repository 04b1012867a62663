#include "ovcore-events.h"

void LoadAlarmCategories() {}

bool InitAlarmManager()
{
   return true;
}

void StartAlarmManagerThreads() {}

void ShutdownAlarmManager() {}

bool InitIncidentManager()
{
   return true;
}

void ShutdownIncidentManager() {}
