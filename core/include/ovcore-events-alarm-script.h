// The script classes "Alarm" and "AlarmComment": scripts see an alarm
// through the first, as "$alarm" in the alarm state hook and as what the
// alarm lookup functions return, and its comments through the second. An
// alarm object owns the copy it wraps, whose attributes stay as they were
// when it was copied; its methods act on the live alarm of the same
// identifier through the alarm manager, each under its right on the
// alarm's source object (core/events/alarm-script-methods.cpp, with
// "AlarmComment", whose objects own a copy of one comment each).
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

struct AlarmScriptMethod
{
   const char *name;
   OVSL_ExtMethodHandler handler;
   int32_t argc; // -1: the handler checks the count
};

// The methods of "Alarm"; a constant table, so the class may read it while
// it is constructed.
const AlarmScriptMethod *AlarmScriptMethods(size_t *count);
// The name of the alarm's event template, or its event code without one.
OVSL_Value *AlarmEventNameForOVSL(const Alarm &alarm, OVSL_VM *vm);
// Whether the script may hold the right on the alarm's source object.
bool MayActOnAlarm(OVSL_VM *vm, const Alarm &alarm, uint64_t right);

// A new object value of class "Alarm" that takes the copy over.
OVSL_Value *CreateAlarmScriptObject(OVSL_VM *vm, Alarm *copy);

// Gives the "NetObj" script class the alarms of its objects.
void InstallObjectAlarmScripting();
