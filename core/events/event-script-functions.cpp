// The event functions scripts call: "PostEvent" and "PostEventEx" raise an
// event for an object the script may send events for, "LoadEvent" gives
// an event from the event log (or still on its way there) to a script that
// may view the log, and "SetEventParameter" changes a named parameter.
// Refusals, unknown events and failed posts answer false or null; only
// argument faults stop the script, and an event built before such a fault
// is never posted.
#include "ovcore-events-script-functions.h"

#include "../script-objects/netobj-methods.h"
#include "event-log-writer.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-event-script.h"
#include "ovcore-events-templates.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-script-objects-node.h"
#include "ovcore-security-system-rights.h"

#include <ovsl-array.h>
#include <ovsl-errors.h>
#include <ovsl-hashmap.h>
#include <ovsl-vm.h>
#include <ovstrlist.h>
#include <ovstrmap.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

namespace
{
constexpr int32_t SYSTEM_RIGHTS = 1;
constexpr uint32_t LAST_EVENT_ORIGIN = static_cast<uint32_t>(EventOrigin::OPENTELEMETRY);

int ReturnBoolean(OVSL_VM *vm, OVSL_Value **result, bool value)
{
   *result = vm->createValue(value);
   return OVSL_ERR_SUCCESS;
}

// A whole number is the event code itself; any other text names a
// template. 0 when no template has that name (the number 0 included).
int EventCodeArgument(OVSL_Value *value, uint32_t *code)
{
   if (!value->isString())
      return OVSL_ERR_NOT_STRING;
   *code = value->isInteger() ? value->getValueAsUInt32() : EventCodeFromName(value->getValueAsCString(), 0);
   return OVSL_ERR_SUCCESS;
}

// One tag, taken whole: a list with commas stays one tag.
int AddSingleTag(EventBuilder &builder, OVSL_Value *value)
{
   if (value->isNull())
      return OVSL_ERR_SUCCESS;
   if (!value->isString())
      return OVSL_ERR_NOT_STRING;
   const wchar_t *tag = value->getValueAsCString();
   if (*tag != 0)
      builder.tag(tag);
   return OVSL_ERR_SUCCESS;
}

int AddParameterContainer(EventBuilder &builder, OVSL_Value *value)
{
   if (value->isNull())
      return OVSL_ERR_SUCCESS;
   if (value->isHashMap())
   {
      StringMap parameters;
      value->getValueAsHashMap()->toStringMap(&parameters);
      builder.params(parameters);
      return OVSL_ERR_SUCCESS;
   }
   if (!value->isArray())
      return OVSL_ERR_NOT_CONTAINER;
   StringList values = value->getValueAsArray()->toStringList();
   for (int i = 0; i < values.size(); i++)
      builder.param((L"parameter" + std::to_wstring(i + 1)).c_str(), values.get(i));
   return OVSL_ERR_SUCCESS;
}

int AddTagArray(EventBuilder &builder, OVSL_Value *value)
{
   if (value->isNull())
      return OVSL_ERR_SUCCESS;
   if (!value->isArray())
      return OVSL_ERR_NOT_ARRAY;
   StringList tags = value->getValueAsArray()->toStringList();
   for (int i = 0; i < tags.size(); i++)
      builder.tag(tags.get(i));
   return OVSL_ERR_SUCCESS;
}

int SetOriginTimestamp(EventBuilder &builder, OVSL_Value *value)
{
   if (value->isNull())
      return OVSL_ERR_SUCCESS;
   if (!value->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   builder.originTimestamp(value->getValueAsInt64());
   return OVSL_ERR_SUCCESS;
}

// Numbers outside the known origins are ignored, not refused.
int SetOrigin(EventBuilder &builder, OVSL_Value *value)
{
   if (value->isNull())
      return OVSL_ERR_SUCCESS;
   if (!value->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   uint32_t origin = value->getValueAsUInt32();
   if (origin <= LAST_EVENT_ORIGIN)
      builder.origin(static_cast<EventOrigin>(origin));
   return OVSL_ERR_SUCCESS;
}

// The optional arguments of PostEventEx from the third on, each only when
// given; the first fault ends the walk.
int AddExtendedArguments(EventBuilder &builder, int argc, OVSL_Value **argv)
{
   int (*const steps[])(EventBuilder &, OVSL_Value *) = {AddParameterContainer, AddTagArray, SetOriginTimestamp, SetOrigin};
   for (int i = 0; (i < static_cast<int>(std::size(steps))) && (i + 2 < argc); i++)
   {
      int rc = steps[i](builder, argv[i + 2]);
      if (rc != OVSL_ERR_SUCCESS)
         return rc;
   }
   return OVSL_ERR_SUCCESS;
}
} // namespace

int F_PostEvent(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   std::shared_ptr<NetObj> object;
   int rc = MonitoredObjectArgument(argv[0], &object);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   if (!object->isEventSource())
      return OVSL_ERR_BAD_CLASS;
   if (!IsAllowed(vm, OBJECT_ACCESS_SEND_EVENTS, *object))
      return ReturnBoolean(vm, result, false);
   uint32_t code;
   rc = EventCodeArgument(argv[1], &code);
   if ((rc != OVSL_ERR_SUCCESS) || (code == 0))
      return (rc != OVSL_ERR_SUCCESS) ? rc : ReturnBoolean(vm, result, false);

   EventBuilder builder(code, object->getId());
   builder.origin(EventOrigin::OVSL);
   if (argc > 2)
   {
      rc = AddSingleTag(builder, argv[2]);
      if (rc != OVSL_ERR_SUCCESS)
         return rc;
   }
   for (int i = 3; i < argc; i++)
      builder.param((L"P" + std::to_wstring(i - 2)).c_str(), argv[i]->getValueAsCString());
   return ReturnBoolean(vm, result, builder.post());
}

int F_PostEventEx(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   std::shared_ptr<NetObj> node;
   int rc = MonitoredObjectArgument(argv[0], g_ovslNodeClass.getName(), &node);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   if (!IsAllowed(vm, OBJECT_ACCESS_SEND_EVENTS, *node))
      return ReturnBoolean(vm, result, false);
   uint32_t code;
   rc = EventCodeArgument(argv[1], &code);
   if ((rc != OVSL_ERR_SUCCESS) || (code == 0))
      return (rc != OVSL_ERR_SUCCESS) ? rc : ReturnBoolean(vm, result, false);

   EventBuilder builder(code, node->getId());
   rc = AddExtendedArguments(builder, argc, argv);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   return ReturnBoolean(vm, result, builder.post());
}

int F_LoadEvent(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   if (!vm->validateAccess(SYSTEM_RIGHTS, SYSTEM_ACCESS_VIEW_EVENT_LOG, nullptr))
   {
      *result = vm->createValue();
      return OVSL_ERR_SUCCESS;
   }
   uint64_t eventId = argv[0]->getValueAsUInt64();
   Event *event = FindEventInLoggerQueue(eventId);
   if (event == nullptr)
      event = LoadEventFromDatabase(eventId);
   *result = (event != nullptr) ? CreateOwnedEventScriptObject(vm, event) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

int F_SetEventParameter(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   OVSL_Object *scriptObject = argv[0]->getValueAsObject();
   if (!scriptObject->getClass()->isInstanceOf(g_ovslEventClass.getName()))
      return OVSL_ERR_BAD_CLASS;
   if (!argv[1]->isString() || !argv[2]->isString())
      return OVSL_ERR_NOT_STRING;
   static_cast<Event *>(scriptObject->getData())->setNamedParameter(argv[1]->getValueAsCString(), argv[2]->getValueAsCString());
   *result = vm->createValue();
   return OVSL_ERR_SUCCESS;
}
