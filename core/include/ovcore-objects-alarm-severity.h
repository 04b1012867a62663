// The most critical alarm of an object, as its status calculation merges
// it. The alarms live in a layer above the object model, which installs the
// source at start-up; until then no object has an alarm.
//
// Thread-safety: the source is installed on the start-up thread before any
// object exists and only read afterwards.
#pragma once

#include <cstdint>

using AlarmSeveritySource = int (*)(uint32_t objectId);

void SetAlarmSeveritySource(AlarmSeveritySource source);
// The highest severity (0 to 4) among the object's active alarms, 5 when it
// has none.
int GetObjectAlarmSeverity(uint32_t objectId);
