// The alarms of an object as the "NetObj" script class shows them. The
// alarms live in the event layer above, which installs the source at
// start-up; until then an object has no alarms and no alarm counts.
//
// Thread-safety: the source is installed on the start-up thread before any
// script runs and only read afterwards.
#pragma once

#include <cstdint>

class OVSL_Value;
class OVSL_VM;

struct ObjectAlarmScriptSource
{
   // The active alarms of the object and of everything below it as an array
   // of "Alarm" objects, each owning its copy, in the alarm list's order.
   OVSL_Value *(*alarms)(OVSL_VM *vm, uint32_t objectId);
   // Adds the object's active alarm counts by severity (normal to critical).
   void (*addCounts)(uint32_t objectId, uint32_t sums[5]);
};

void SetObjectAlarmScriptSource(const ObjectAlarmScriptSource &source);

// What the installed source answers: an empty array and no counts before.
OVSL_Value *GetObjectAlarmsForOVSL(OVSL_VM *vm, uint32_t objectId);
void AddObjectAlarmCounts(uint32_t objectId, uint32_t sums[5]);
