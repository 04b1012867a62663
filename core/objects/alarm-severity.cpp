// The installed source of objects' alarm severities.
#include "ovcore-objects-alarm-severity.h"

#include "ovcore-objects-status.h"

// Holds one replaceable function that supplies alarm severities; until one is set, or after
// nullptr is set, objects report STATUS_UNKNOWN.
static AlarmSeveritySource s_alarmSeveritySource = nullptr;

void SetAlarmSeveritySource(AlarmSeveritySource source)
{
   s_alarmSeveritySource = source;
}

int GetObjectAlarmSeverity(uint32_t objectId)
{
   return (s_alarmSeveritySource != nullptr) ? s_alarmSeveritySource(objectId) : STATUS_UNKNOWN;
}
