// The script class "Alarm": scripts see an alarm through it, as "$alarm" in
// the alarm state hook and as what the alarm lookup functions return. The
// script object owns the copy of the alarm it wraps. Until the script
// bindings are built it only reads the alarm; scripts cannot change it.
//
// Thread-safety: one class instance shared by every VM; a script object
// belongs to the VM (and thread) running it.
#pragma once

#include <ovsl-environment.h>
#include <ovsl-object.h>

class Alarm;
class OVSL_Value;
class OVSL_VM;

class OVSL_AlarmClass : public OVSL_Class
{
 public:
   OVSL_AlarmClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

extern OVSL_AlarmClass g_ovslAlarmClass;

// A new object value of class "Alarm" that takes the copy over.
OVSL_Value *CreateAlarmScriptObject(OVSL_VM *vm, Alarm *copy);
// The active alarms of the object and of everything below it as an array of
// "Alarm" objects, each owning its copy, in the alarm list's order.
OVSL_Value *GetObjectAlarmsForOVSL(OVSL_VM *vm, uint32_t objectId);
// Adds the object's active alarm counts by severity (normal to critical).
void AddObjectAlarmCounts(uint32_t objectId, uint32_t sums[5]);
