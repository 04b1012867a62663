// The script class "Alarm": the attributes scripts read from their copy of an alarm, its method
// table, and the alarms and alarm counts of an object as scripts get them.
#include "ovcore-events-alarm-script.h"

#include "ovcore-events-alarms.h"
#include "ovcore-script-env-userdb.h"
#include "ovcore-script-objects-object-alarms.h"

#include <ovsl-array.h>
#include <ovsl-vm.h>

// Exposes alarms to scripts as objects that each own a private copy, so a script reads attributes
// without the list lock and sees the alarm as it was when copied. Attribute reads go through a
// table of small reader functions, and methods are copied from AlarmScriptMethods when this one
// shared class instance is constructed. The copy is handed over in CreateAlarmScriptObject and
// deleted in onObjectDelete. InstallObjectAlarmScripting has to run before the object side can
// reach the two functions that list and count an object's alarms.
OVSL_AlarmClass g_ovslAlarmClass;

// Turns a null text into an empty string, so scripts can use these attributes as strings without a
// null check.
static OVSL_Value *AlarmTextValue(OVSL_VM *vm, const SharedString &text)
{
   return vm->createValue(text.isNull() ? L"" : text.cstr());
}

// User ID 0 means that nobody acknowledged or resolved the alarm, and the script gets null. The
// plain ackBy and resolvedBy attributes return the 0 itself.
static OVSL_Value *AlarmUserOrNull(uint32_t userId, OVSL_VM *vm)
{
   return (userId != 0) ? GetUserDBObjectForOVSL(userId, vm) : vm->createValue();
}

// Maps script attribute names to readers. The names are the interface that scripts use, so
// renaming one breaks the scripts that read it. The readers take a const alarm and cannot change
// the copy through it.
static const OVSL_AttributeReader<Alarm> s_alarmAttributes[] = {
    {"ackBy", [](const Alarm &a, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(a.getAckByUser())); }},
    {"ackByUser", [](const Alarm &a, OVSL_VM *vm) { return AlarmUserOrNull(a.getAckByUser(), vm); }},
    {"categories", [](const Alarm &a, OVSL_VM *vm) { return a.categoryListToOVSLArray(vm); }},
    {"creationTime", [](const Alarm &a, OVSL_VM *vm) { return vm->createValue(a.getCreationTime()); }},
    {"dciId", [](const Alarm &a, OVSL_VM *vm) { return vm->createValue(a.getDciId()); }},
    {"eventCode", [](const Alarm &a, OVSL_VM *vm) { return vm->createValue(a.getSourceEventCode()); }},
    {"eventId", [](const Alarm &a, OVSL_VM *vm) { return vm->createValue(a.getSourceEventId()); }},
    {"eventName", AlarmEventNameForOVSL},
    {"eventTagList", [](const Alarm &a, OVSL_VM *vm) { return AlarmTextValue(vm, a.getEventTags()); }},
    {"helpdeskReference", [](const Alarm &a, OVSL_VM *vm) { return vm->createValue(a.getHelpDeskRef().cstr()); }},
    {"helpdeskState", [](const Alarm &a, OVSL_VM *vm) { return vm->createValue(a.getHelpDeskState()); }},
    {"id", [](const Alarm &a, OVSL_VM *vm) { return vm->createValue(a.getAlarmId()); }},
    {"impact", [](const Alarm &a, OVSL_VM *vm) { return AlarmTextValue(vm, a.getImpact()); }},
    {"isSticky", [](const Alarm &a, OVSL_VM *vm) { return vm->createValue(a.isSticky()); }},
    {"key", [](const Alarm &a, OVSL_VM *vm) { return vm->createValue(a.getKey().cstr()); }},
    {"lastChangeTime", [](const Alarm &a, OVSL_VM *vm) { return vm->createValue(a.getLastChangeTime()); }},
    {"message", [](const Alarm &a, OVSL_VM *vm) { return vm->createValue(a.getMessage().cstr()); }},
    {"originalSeverity", [](const Alarm &a, OVSL_VM *vm) { return vm->createValue(a.getOriginalSeverity()); }},
    {"parentId", [](const Alarm &a, OVSL_VM *vm) { return vm->createValue(a.getParentAlarmId()); }},
    {"relatedEvents", [](const Alarm &a, OVSL_VM *vm) { return a.relatedEventsToOVSLArray(vm); }},
    {"repeatCount", [](const Alarm &a, OVSL_VM *vm) { return vm->createValue(a.getRepeatCount()); }},
    {"rcaScriptName", [](const Alarm &a, OVSL_VM *vm) { return AlarmTextValue(vm, a.getRcaScriptName()); }},
    {"resolvedBy", [](const Alarm &a, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(a.getResolvedByUser())); }},
    {"resolvedByUser", [](const Alarm &a, OVSL_VM *vm) { return AlarmUserOrNull(a.getResolvedByUser(), vm); }},
    {"ruleDescription", [](const Alarm &a, OVSL_VM *vm) { return AlarmTextValue(vm, a.getRuleDescription()); }},
    {"ruleGuid", [](const Alarm &a, OVSL_VM *vm) { return vm->createValue(a.getRuleGuid().toString().cstr()); }},
    {"severity", [](const Alarm &a, OVSL_VM *vm) { return vm->createValue(a.getCurrentSeverity()); }},
    {"sourceObject", [](const Alarm &a, OVSL_VM *vm) { return vm->createValue(a.getSourceObject()); }},
    {"state", [](const Alarm &a, OVSL_VM *vm) { return vm->createValue(a.getState()); }},
};

OVSL_AlarmClass::OVSL_AlarmClass()
{
   setName(L"Alarm");
   size_t count;
   const AlarmScriptMethod *methods = AlarmScriptMethods(&count);
   for (size_t i = 0; i < count; i++)
      m_methods.emplace(OVSL_Identifier(methods[i].name), OVSL_ExtMethod{methods[i].handler, methods[i].argc});
}

OVSL_Value *OVSL_AlarmClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_alarmAttributes);
}

// Ends the ownership taken in CreateAlarmScriptObject; the data pointer must therefore come from
// new and belong to no one else.
void OVSL_AlarmClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<Alarm *>(object->getData());
}

// Takes over the copy, so never pass an alarm that is still in the active list: it would be
// deleted along with the script object.
OVSL_Value *CreateAlarmScriptObject(OVSL_VM *vm, Alarm *copy)
{
   return vm->createObjectValue(&g_ovslAlarmClass, copy);
}

static OVSL_Value *ObjectAlarmsForOVSL(OVSL_VM *vm, uint32_t objectId)
{
   auto array = new OVSL_Array(vm);
   // The search is recursive, so alarms of objects below this one are included. release() hands
   // each copy to its script object and leaves the vector with null pointers, which prevents a
   // second delete.
   for (std::unique_ptr<Alarm> &alarm : GetAlarms(objectId, true))
      array->append(CreateAlarmScriptObject(vm, alarm.release()));
   return vm->createValue(array);
}

// Adds to the caller's sums instead of overwriting them, so one array can collect several objects:
// a sum of 2 and a count of 3 at the same severity give 5. The caller must set the array to zero
// first.
static void AddAlarmCounts(uint32_t objectId, uint32_t sums[5])
{
   uint32_t counts[5];
   GetObjectAlarmStats(counts, objectId);
   for (int severity = 0; severity < 5; severity++)
      sums[severity] += counts[severity];
}

void InstallObjectAlarmScripting()
{
   SetObjectAlarmScriptSource({ObjectAlarmsForOVSL, AddAlarmCounts});
}
