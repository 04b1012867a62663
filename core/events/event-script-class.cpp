// The script class "Event": what scripts read and change of an event, its methods, and the event
// set as the script's "$event".
#include "ovcore-events-event-script.h"

#include "ovcore-script-env-dci.h"
#include "ovcore-events-event.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-script-read.h"
#include "ovcore-script-objects-helpers.h"

#include <jansson.h>
#include <ovsl-array.h>
#include <ovsl-errors.h>
#include <ovsl-vm.h>
#include <ovunicode.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

// Scripts work directly on a live Event through the object's data pointer, so what one method
// changes, the next read sees. A read tries the base class, then the attribute table, then the
// event's parameters by position and by name. An assignment knows a few fixed names and stores
// anything else as a parameter. Methods check argument types before they touch the event, and
// report success with a null value when they only change it. The creating functions at the end
// decide whether the script object or its caller owns the event.
OVSL_EventClass g_ovslEventClass;

namespace
{
// Built once and reused each time an event is set as a script's global.
const OVSL_Identifier s_eventName("$event");

// The highest severity accepted, itself included, for both the setSeverity method and assignment
// to the attribute.
constexpr uint32_t MAX_EVENT_SEVERITY = 4;

// The data pointer is dereferenced without a test, so an event must be attached before this is
// called; getAttr tests for that first.
Event &EventOf(OVSL_Object *object)
{
   return *static_cast<Event *>(object->getData());
}

// A null text reads as an empty string, so scripts can use the result as text without testing for
// null.
OVSL_Value *EventTextValue(OVSL_VM *vm, const SharedString &text)
{
   return vm->createValue(text.isNull() ? L"" : text.cstr());
}

// The member pointer chooses names or values, so both arrays come from the same loop and their
// indexes match. Script indexes start at 1: parameter 0 is stored at index 1, in line with "$1".
OVSL_Value *EventParameterArray(const Event &e, OVSL_VM *vm, const wchar_t *(EventParameters::*part)(int) const)
{
   auto array = new OVSL_Array(vm);
   const EventParameters &parameters = e.getParameters();
   for (int i = 0; i < parameters.size(); i++)
      array->set(i + 1, vm->createValue((parameters.*part)(i)));
   return vm->createValue(array);
}

// The tags are split from the comma-joined list, so a single tag added as "a,b" comes out here as
// two elements.
OVSL_Value *EventTagArray(const Event &e, OVSL_VM *vm)
{
   auto array = new OVSL_Array(vm);
   for (const wchar_t *tag : e.getTagsAsList().split(L","))
      array->append(vm->createValue(tag));
   return vm->createValue(array);
}

// Sorted by name (strcmp order): event scripts read attributes in tight
// loops, so a name is found by binary search.
const OVSL_AttributeReader<Event> s_eventAttributes[] = {
    {"code", [](const Event &e, OVSL_VM *vm) { return vm->createValue(e.getCode()); }},
    {"customMessage", [](const Event &e, OVSL_VM *vm) { return EventTextValue(vm, e.getCustomMessage()); }},
    {"dci", [](const Event &e, OVSL_VM *vm) { return DCObjectForOVSL(vm, e.getSourceId(), e.getDciId()); }},
    {"dciId", [](const Event &e, OVSL_VM *vm) { return vm->createValue(e.getDciId()); }},
    {"id", [](const Event &e, OVSL_VM *vm) { return vm->createValue(e.getId()); }},
    {"lastAlarmId", [](const Event &e, OVSL_VM *vm) { return vm->createValue(e.getLastAlarmId()); }},
    {"lastAlarmKey", [](const Event &e, OVSL_VM *vm) { return EventTextValue(vm, e.getLastAlarmKey()); }},
    {"lastAlarmMessage", [](const Event &e, OVSL_VM *vm) { return EventTextValue(vm, e.getLastAlarmMessage()); }},
    {"message", [](const Event &e, OVSL_VM *vm) { return EventTextValue(vm, e.getMessage()); }},
    {"name", [](const Event &e, OVSL_VM *vm) { return vm->createValue(e.getName()); }},
    {"origin", [](const Event &e, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(e.getOrigin())); }},
    {"originTimestamp", [](const Event &e, OVSL_VM *vm) { return vm->createValue(e.getOriginTimestamp()); }},
    {"parameterNames", [](const Event &e, OVSL_VM *vm) { return EventParameterArray(e, vm, &EventParameters::getName); }},
    {"parameters", [](const Event &e, OVSL_VM *vm) { return EventParameterArray(e, vm, &EventParameters::getValue); }},
    {"rootId", [](const Event &e, OVSL_VM *vm) { return vm->createValue(e.getRootId()); }},
    {"severity", [](const Event &e, OVSL_VM *vm) { return vm->createValue(static_cast<uint32_t>(e.getSeverity())); }},
    {"source", [](const Event &e, OVSL_VM *vm) { return ReadableObjectForOVSL(vm, e.getSourceId()); }},
    {"sourceId", [](const Event &e, OVSL_VM *vm) { return vm->createValue(e.getSourceId()); }},
    {"tagList", [](const Event &e, OVSL_VM *vm) { return vm->createValue(e.getTagsAsList().cstr()); }},
    {"tags", EventTagArray},
    {"timestamp", [](const Event &e, OVSL_VM *vm) { return vm->createValue(e.getTimestamp()); }},
};

// Names are case-sensitive. The search gives the first entry not less than the name, so equality
// must still be checked: "dciX" lands on "id", and a name after "timestamp" lands on the end. An
// entry added out of order can make itself or others impossible to find.
const OVSL_AttributeReader<Event> *EventAttributeReader(const char *name)
{
   auto end = std::end(s_eventAttributes);
   auto found = std::lower_bound(std::begin(s_eventAttributes), end, name,
                                 [](const OVSL_AttributeReader<Event> &reader, const char *n) { return strcmp(reader.name, n) < 0; });
   return ((found != end) && (strcmp(found->name, name) == 0)) ? found : nullptr;
}

// N of an attribute named "$N" (N > 0, decimal digits only), else 0.
int EventParameterPosition(const OVSL_Identifier &name)
{
   if ((name.value[0] != '$') || (name.value[1] == 0))
      return 0;
   long position = 0;
   for (const char *c = &name.value[1]; *c != 0; c++)
   {
      // The limit is tested before the multiplication, so the result fits even a 32-bit long: the
      // largest value let through, 134217727, grows to at most 1342177279. Longer numbers give 0
      // and are then treated as plain names. Leading zeros do no harm: "$007" is 7.
      if ((*c < '0') || (*c > '9') || (position > 0x7FFFFFF))
         return 0;
      position = position * 10 + (*c - '0');
   }
   return static_cast<int>(position);
}

// Parameter names are wide while identifiers are UTF-8. The buffer starts zeroed and the
// conversion is limited to 127 characters, so the last element remains as terminator. A temporary
// of this type lives until the end of the full expression, long enough for the call that receives
// its text.
struct EventWideName
{
   wchar_t text[128] = {};
   explicit EventWideName(const OVSL_Identifier &name) { utf8_to_wchar(name.value, name.length, text, 127); }
};

// The common ending of methods that change the event: a null value and success.
int EventReturnNothing(OVSL_VM *vm, OVSL_Value **result)
{
   *result = vm->createValue();
   return OVSL_ERR_SUCCESS;
}

// addParameter([name,] value)
int EventAddParameter(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   // Registered with -1 as its argument count, so the count is checked here.
   if ((argc < 1) || (argc > 2))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   // All arguments are checked before the event is touched, so a fault adds nothing.
   for (int i = 0; i < argc; i++)
      if (!argv[i]->isString())
         return OVSL_ERR_NOT_STRING;
   // The value is the last argument in both forms: with one argument, argv[0] is the value and the
   // name is empty.
   EventOf(object).addParameter((argc == 2) ? argv[0]->getValueAsCString() : L"", argv[argc - 1]->getValueAsCString());
   return EventReturnNothing(vm, result);
}

int EventAddTag(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   const wchar_t *tag = argv[0]->getValueAsCString();
   // An empty tag is skipped without an error.
   if (*tag != 0)
      EventOf(object).addTag(tag);
   return EventReturnNothing(vm, result);
}

int EventCorrelateTo(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   // The id is stored as given, with no check here that such an event exists.
   EventOf(object).setRootId(argv[0]->getValueAsUInt64());
   return EventReturnNothing(vm, result);
}

int EventExpandString(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   const Event &event = EventOf(object);
   const wchar_t *text = argv[0]->getValueAsCString();
   // The source object is looked up at each call, and whether script macros in the text may run is
   // decided from the calling script, the text and that object.
   std::shared_ptr<NetObj> source = FindObjectById(event.getSourceId());
   *result = vm->createValue(event.expandText(text, source, nullptr, MayRunScriptMacros(vm, text, source.get())).cstr());
   return OVSL_ERR_SUCCESS;
}

// getParameter(position from 0, or name)
int EventGetParameter(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   const EventParameters &parameters = EventOf(object).getParameters();
   // An integer is taken as a position and anything else as a name, regardless of case. The index
   // stays 64 bits wide until its range is checked: cut to 32 bits first, 4294967296 would pass as
   // 0. An unknown name or position gives null, not an error.
   int64_t index = argv[0]->isInteger() ? argv[0]->getValueAsInt64() : parameters.indexOfNameIgnoreCase(argv[0]->getValueAsCString());
   *result =
       ((index >= 0) && (index < parameters.size())) ? vm->createValue(parameters.getValue(static_cast<int>(index))) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

int EventHasTag(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   *result = vm->createValue(EventOf(object).hasTag(argv[0]->getValueAsCString()));
   return OVSL_ERR_SUCCESS;
}

int EventRemoveTag(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   EventOf(object).removeTag(argv[0]->getValueAsCString());
   return EventReturnNothing(vm, result);
}

int EventSetMessage(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   EventOf(object).setMessage(argv[0]->getValueAsCString());
   return EventReturnNothing(vm, result);
}

int EventSetNamedParameter(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString() || !argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   EventOf(object).setNamedParameter(argv[0]->getValueAsCString(), argv[1]->getValueAsCString());
   return EventReturnNothing(vm, result);
}

// setParameter(position from 1, value)
int EventSetParameter(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   if (!argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   // Position 1 is index 0. Zero, negative and too large positions are ignored without an error,
   // and the range is checked before narrowing to int. No name is passed, whereas assigning to
   // "$N" passes the present name along.
   int64_t position = argv[0]->getValueAsInt64();
   if ((position > 0) && (position <= INT32_MAX))
      EventOf(object).setParameter(static_cast<int>(position - 1), nullptr, argv[1]->getValueAsCString());
   return EventReturnNothing(vm, result);
}

int EventSetSeverity(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   // Read as unsigned, so one upper bound is enough. A value such as 5 leaves the severity alone
   // and still reports success.
   uint32_t severity = argv[0]->getValueAsUInt32();
   if (severity <= MAX_EVENT_SEVERITY)
      EventOf(object).setSeverity(static_cast<int32_t>(severity));
   return EventReturnNothing(vm, result);
}

int EventToJson(OVSL_Object *object, int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   json_t *json = EventOf(object).toJson();
   // json_dumps returns allocated text, or null on failure, which becomes an empty string. The
   // text is freed only after the script value has been made from it.
   char *text = json_dumps(json, JSON_INDENT(3));
   json_decref(json);
   *result = vm->createValue(static_cast<const char *>((text != nullptr) ? text : ""));
   free(text);
   return OVSL_ERR_SUCCESS;
}

// The severity an assignment gives: booleans as 0 or 1, numbers from 0 to
// 4 as they are (reals truncated), other numbers keep the severity (-1),
// any other kind of value is 0.
int32_t EventAssignedSeverity(OVSL_Value *value, int32_t current)
{
   if (value->isBoolean())
      return value->isTrue() ? 1 : 0;
   if (!value->isNumeric())
      return 0;
   // Reals go through a signed integer first, so 3.9 gives 3, while -1.5 becomes -1, which as
   // unsigned is far above the limit and keeps the current severity.
   uint32_t severity = value->isReal() ? static_cast<uint32_t>(value->getValueAsInt32()) : value->getValueAsUInt32();
   return (severity <= MAX_EVENT_SEVERITY) ? static_cast<int32_t>(severity) : current;
}
} // namespace

OVSL_EventClass::OVSL_EventClass()
{
   setName(L"Event");
   // The number beside each function is its argument count, with -1 for a method that checks its
   // own. The fixed counts are why the other methods read argv without looking at argc; change
   // both together.
   const std::pair<const char *, OVSL_ExtMethod> methods[] = {
       {"addParameter", {EventAddParameter, -1}},
       {"addTag", {EventAddTag, 1}},
       {"correlateTo", {EventCorrelateTo, 1}},
       {"expandString", {EventExpandString, 1}},
       {"getParameter", {EventGetParameter, 1}},
       {"hasTag", {EventHasTag, 1}},
       {"removeTag", {EventRemoveTag, 1}},
       {"setMessage", {EventSetMessage, 1}},
       {"setNamedParameter", {EventSetNamedParameter, 2}},
       {"setParameter", {EventSetParameter, 2}},
       {"setSeverity", {EventSetSeverity, 1}},
       {"toJson", {EventToJson, 0}},
   };
   for (const auto &method : methods)
      m_methods.emplace(OVSL_Identifier(method.first), method.second);
}

// The order settles name clashes: a parameter called "message" is hidden by the attribute of that
// name but can still be read with getParameter. Null means that nothing matched.
OVSL_Value *OVSL_EventClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   if (name.value[0] == '?')
      return getTableAttribute(object, name, s_eventAttributes);
   OVSL_Value *value = OVSL_Class::getAttr(object, name);
   // The readers below need both an event and a vm, so without either the base class's answer
   // stands.
   if ((value != nullptr) || (object->getData() == nullptr) || (object->vm() == nullptr))
      return value;
   if (const OVSL_AttributeReader<Event> *reader = EventAttributeReader(name.value))
      return reader->read(EventOf(object), object->vm());
   const EventParameters &parameters = EventOf(object).getParameters();
   int position = EventParameterPosition(name);
   // A position beyond the last parameter is not final: with three parameters, "$5" goes on to the
   // search for a parameter of that name.
   if ((position > 0) && (position <= parameters.size()))
      return object->vm()->createValue(parameters.getValue(position - 1));
   int index = parameters.indexOfNameIgnoreCase(EventWideName(name).text);
   return (index >= 0) ? object->vm()->createValue(parameters.getValue(index)) : nullptr;
}

// No name is refused, so the result is true in every case. A name that is only in the reading
// table, such as "code", sets a parameter, while reading it still gives the event's own attribute.
bool OVSL_EventClass::setAttr(OVSL_Object *object, const OVSL_Identifier &name, OVSL_Value *value)
{
   Event &event = EventOf(object);
   if (!strcmp(name.value, "customMessage"))
   {
      // A value that is not a string passes null here, whereas for "message" it leaves the text as
      // it was.
      event.setCustomMessage(value->isString() ? value->getValueAsCString() : nullptr);
   }
   else if (!strcmp(name.value, "message"))
   {
      if (value->isString())
         event.setMessage(value->getValueAsCString());
   }
   else if (!strcmp(name.value, "severity"))
   {
      event.setSeverity(EventAssignedSeverity(value, event.getSeverity()));
   }
   else if (int position = EventParameterPosition(name); position > 0)
   {
      const EventParameters &parameters = event.getParameters();
      const wchar_t *keptName = (position <= parameters.size()) ? parameters.getName(position - 1) : L"";
      // The name is copied first because the pointer leads into the parameters that setParameter
      // is about to change. A position past the end has no name to keep and gets an empty one.
      String nameCopy(keptName);
      event.setParameter(position - 1, nameCopy.cstr(), value->getValueAsCString());
   }
   else
   {
      event.setNamedParameter(EventWideName(name).text, value->getValueAsCString());
   }
   return true;
}

// Deletes the event, so this must be reached only for script objects that own theirs.
void OVSL_EventClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<Event *>(object->getData());
}

// For an event that stays with the caller, who must keep it alive while the script can use the
// object.
OVSL_Value *CreateEventScriptObject(OVSL_VM *vm, Event *event)
{
   return vm->createObjectValue(&g_ovslEventClass, event, true);
}

// For an event handed over to the script, as one loaded from the log is; the caller must not
// delete it afterwards.
OVSL_Value *CreateOwnedEventScriptObject(OVSL_VM *vm, Event *event)
{
   return vm->createObjectValue(&g_ovslEventClass, event, false);
}

// The script gets no ownership, so the event must outlive the script's use of the variable.
void SetEventScriptGlobal(OVSL_VM *vm, Event *event)
{
   vm->setGlobalVariable(s_eventName, CreateEventScriptObject(vm, event));
}
