// The methods of the script class "Alarm" and the class "AlarmComment". Each method acts on the
// live alarm of the object's identifier through the alarm manager, and only with its right on
// the alarm's source object: updating alarms to acknowledge and comment, terminating alarms to
// resolve and terminate, creating helpdesk tickets for the helpdesk links.
#include "../script-objects/netobj-methods.h"
#include "../script-objects/record-class.h"

#include "ovcore-events-alarm-comments.h"
#include "ovcore-events-alarm-helpdesk.h"
#include "ovcore-events-alarm-script.h"
#include "ovcore-events-alarms.h"
#include "ovcore-events-templates.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-script-env-userdb.h"

#include <ovlog.h>
#include <ovsl-array.h>

namespace
{
// Declared ahead of its definition at the end of the namespace because s_alarmCommentClass takes
// the table here. The size 5 stands in this line, in the class type and in the definition, so all
// three have to change together when an attribute is added.
extern const OVSL_AttributeReader<AlarmComment> s_alarmCommentAttributes[5];
using OVSL_AlarmCommentClass = OVSL_RecordClass<AlarmComment, 5>;
OVSL_AlarmCommentClass s_alarmCommentClass(L"AlarmComment", s_alarmCommentAttributes);

// The cast is unchecked, so the object must belong to the script class Alarm. The reference is
// const: the methods read the ID, message and source object from it and hand changes to the alarm
// manager by ID.
const Alarm &AlarmOf(OVSL_Object *object)
{
   return *static_cast<const Alarm *>(object->getData());
}

// Returns a string of its own, because the shared pointer that holds the source object ends with
// this function. A source that is not found gives an empty name.
String AlarmSourceName(const Alarm &alarm)
{
   std::shared_ptr<NetObj> source = FindObjectById(alarm.getSourceObject());
   return String((source != nullptr) ? source->getName() : L"");
}

// The audit texts print the message with %ls, which needs a real string, so a null message becomes
// an empty one.
const wchar_t *AlarmMessageOf(const Alarm &alarm)
{
   return alarm.getMessage().isNull() ? L"" : alarm.getMessage().cstr();
}

// The boolean result of an alarm manager call: true with an audit record
// for code 0, false with a debug line otherwise.
int AlarmResultOf(uint32_t rcc, const Alarm &alarm, const wchar_t *operation, OVSL_Value **result, OVSL_VM *vm)
{
   if (rcc == 0)
      vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, alarm.getSourceObject(),
                        L"Alarm %u (%ls) on object %ls modified by script (Alarm::%ls called)", alarm.getAlarmId(), AlarmMessageOf(alarm),
                        AlarmSourceName(alarm).cstr(), operation);
   else
      ovlog_debug_tag(L"ovsl.alarm", 5, L"Alarm::%ls() failed for alarm [%u] (RCC = %u)", operation, alarm.getAlarmId(), rcc);
   *result = vm->createValue(rcc == 0);
   // A failure code from the alarm manager is not a script error: the script goes on and sees
   // false as the method's value.
   return OVSL_ERR_SUCCESS;
}

// acknowledge/resolve/terminate([includeSubordinates])
template <int operation> int AlarmChangeState(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   // Indexed by the template argument, and the entries of s_alarmMethods have to use the same
   // numbers: AlarmChangeState<2> logs "terminate" and is the only one to pass true for terminate
   // below.
   static const wchar_t *const names[] = {L"acknowledge", L"resolve", L"terminate"};
   if (argc > 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   const Alarm &alarm = AlarmOf(object);
   if (!MayActOnAlarm(vm, alarm, (operation == 0) ? OBJECT_ACCESS_UPDATE_ALARMS : OBJECT_ACCESS_TERM_ALARMS))
      return Refuse(vm, result);
   bool subordinates = (argc == 1) && argv[0]->isTrue();
   // Passing no session records user 0 on the alarm and leaves the audit record to AlarmResultOf.
   // Acknowledging an alarm that is not outstanding gives a nonzero code and so false, while
   // resolving an already resolved one counts as success.
   uint32_t rcc = (operation == 0) ? AckAlarmById(alarm.getAlarmId(), nullptr, false, 0, subordinates)
                                   : ResolveAlarmById(alarm.getAlarmId(), nullptr, operation == 2, subordinates);
   return AlarmResultOf(rcc, alarm, names[operation], result, vm);
}

// addComment(text[, sendToHelpdesk])
int AlarmAddComment(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   const Alarm &alarm = AlarmOf(object);
   // Failure gives null here and not false, since a successful call returns the ID of the comment.
   if (!MayActOnAlarm(vm, alarm, OBJECT_ACCESS_UPDATE_ALARMS))
      return ReturnNull(vm, result);
   uint32_t noteId = 0;
   // With the second argument left out the flag is true, so a script has to pass a false value to
   // keep the comment from the help desk.
   bool toHelpdesk = (argc < 2) || argv[1]->isTrue();
   if (UpdateAlarmComment(alarm.getAlarmId(), &noteId, argv[0]->getValueAsCString(), ScriptUserId(vm), toHelpdesk) != 0)
      return ReturnNull(vm, result);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, alarm.getSourceObject(), L"Comment added to alarm %u (%ls) on object %ls by script",
                     alarm.getAlarmId(), AlarmMessageOf(alarm), AlarmSourceName(alarm).cstr());
   *result = vm->createValue(noteId);
   return OVSL_ERR_SUCCESS;
}

// Without the right, or when the manager gives no list, the script gets an empty array, so it can
// loop over the result without testing for null.
int AlarmGetComments(OVSL_Object *object, int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   auto array = new OVSL_Array(vm);
   const Alarm &alarm = AlarmOf(object);
   std::unique_ptr<ObjectArray<AlarmComment>> comments(
       MayActOnAlarm(vm, alarm, OBJECT_ACCESS_UPDATE_ALARMS) ? GetAlarmComments(alarm.getAlarmId()) : nullptr);
   if (comments != nullptr)
   {
      for (int i = 0; i < comments->size(); i++)
         array->append(s_alarmCommentClass.create(vm, *comments->get(i)));
   }
   *result = vm->createValue(array);
   return OVSL_ERR_SUCCESS;
}

// An empty reply becomes a null value, so a script has to test for null before it uses the text.
int AlarmRequestAiAssistantComment(OVSL_Object *object, int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   const Alarm &alarm = AlarmOf(object);
   if (!MayActOnAlarm(vm, alarm, OBJECT_ACCESS_READ_ALARMS))
      return ReturnNull(vm, result);
   String comment = alarm.requestAIAssistantComment(ScriptUserId(vm));
   *result = comment.isEmpty() ? vm->createValue() : vm->createValue(comment.cstr());
   return OVSL_ERR_SUCCESS;
}

// argv[0] is read without a count check because s_alarmMethods registers this method with exactly
// one argument.
int AlarmSetReference(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   const Alarm &alarm = AlarmOf(object);
   if (!MayActOnAlarm(vm, alarm, OBJECT_ACCESS_CREATE_ISSUE))
      return Refuse(vm, result);
   return AlarmResultOf(SetHelpdeskReference(alarm.getAlarmId(), argv[0]->getValueAsCString()), alarm, L"setHelpdeskReference", result, vm);
}

int AlarmCloseIssue(OVSL_Object *object, int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   const Alarm &alarm = AlarmOf(object);
   if (!MayActOnAlarm(vm, alarm, OBJECT_ACCESS_CREATE_ISSUE))
      return Refuse(vm, result);
   return AlarmResultOf(CloseHelpdeskIssue(alarm.getAlarmId()), alarm, L"closeHelpdeskIssue", result, vm);
}

int AlarmUnlink(OVSL_Object *object, int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   const Alarm &alarm = AlarmOf(object);
   if (!MayActOnAlarm(vm, alarm, OBJECT_ACCESS_CREATE_ISSUE))
      return Refuse(vm, result);
   return AlarmResultOf(UnlinkHelpdeskIssueById(alarm.getAlarmId(), nullptr), alarm, L"unlinkFromHelpdesk", result, vm);
}

// The last value is the number of arguments. The handlers entered with -1 take a variable number
// and test argc themselves; a new one has to do the same before it reads argv.
constexpr AlarmScriptMethod s_alarmMethods[] = {
    {"acknowledge", AlarmChangeState<0>, -1},
    {"addComment", AlarmAddComment, -1},
    {"closeHelpdeskIssue", AlarmCloseIssue, 0},
    {"getComments", AlarmGetComments, 0},
    {"requestAiAssistantComment", AlarmRequestAiAssistantComment, 0},
    {"resolve", AlarmChangeState<1>, -1},
    {"setHelpdeskReference", AlarmSetReference, 1},
    {"terminate", AlarmChangeState<2>, -1},
    {"unlinkFromHelpdesk", AlarmUnlink, 0},
};

// "user" looks the author up in the user database, while "userId" gives the stored number without
// a lookup.
const OVSL_AttributeReader<AlarmComment> s_alarmCommentAttributes[5] = {
    {"changeTime", [](const AlarmComment &c, OVSL_VM *vm) { return vm->createValue(static_cast<int64_t>(c.getChangeTime())); }},
    {"id", [](const AlarmComment &c, OVSL_VM *vm) { return vm->createValue(c.getNoteId()); }},
    {"text", [](const AlarmComment &c, OVSL_VM *vm) { return vm->createValue(c.getText().cstr()); }},
    {"user", [](const AlarmComment &c, OVSL_VM *vm) { return GetUserDBObjectForOVSL(c.getUserId(), vm); }},
    {"userId", [](const AlarmComment &c, OVSL_VM *vm) { return vm->createValue(c.getUserId()); }},
};
} // namespace

// The table is static, so the returned pointer stays valid while the program runs. The count is
// computed from the array and follows it when methods are added.
const AlarmScriptMethod *AlarmScriptMethods(size_t *count)
{
   *count = sizeof(s_alarmMethods) / sizeof(s_alarmMethods[0]);
   return s_alarmMethods;
}

// The right is checked on the object that raised the alarm, looked up anew on each call. The
// shared pointer keeps that object alive until validateAccess returns.
bool MayActOnAlarm(OVSL_VM *vm, const Alarm &alarm, uint64_t right)
{
   std::shared_ptr<NetObj> source = FindObjectById(alarm.getSourceObject());
   return vm->validateAccess(0, right, source.get());
}

// Gives the template's name, or the numeric event code when no template has that code, so a script
// may receive either a string or a number.
OVSL_Value *AlarmEventNameForOVSL(const Alarm &alarm, OVSL_VM *vm)
{
   std::shared_ptr<EventTemplate> eventTemplate = FindEventTemplateByCode(alarm.getSourceEventCode());
   return (eventTemplate != nullptr) ? vm->createValue(eventTemplate->getName()) : vm->createValue(alarm.getSourceEventCode());
}
