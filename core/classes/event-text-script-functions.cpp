// The script functions that translate between event codes and names, read
// a named parameter of an event and expand the server's text macros for an
// object and, optionally, an event. They live with the object classes
// because the expansion falls back on the network's root object.
#include "ovcore-classes-roots.h"
#include "ovcore-classes-script-functions.h"
#include "ovcore-events-event-script.h"
#include "ovcore-events-event.h"
#include "ovcore-events-parameters.h"
#include "ovcore-events-templates.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-macros.h"
#include "ovcore-objects.h"
#include "ovcore-script-env-functions.h"
#include "ovcore-script-objects-helpers.h"

#include <ovsl-errors.h>
#include <ovsl-vm.h>

namespace
{
const Event *EventOfValue(OVSL_Value *value)
{
   return static_cast<const Event *>(value->getValueAsObject()->getData());
}

bool IsEventObject(OVSL_Value *value)
{
   return value->isObject() && value->getValueAsObject()->getClass()->isInstanceOf(g_ovslEventClass.getName());
}

// The object a text is expanded for without one given: the server's own node, else the whole network.
std::shared_ptr<NetObj> DefaultExpansionObject()
{
   std::shared_ptr<NetObj> node = FindObjectById(g_dwMgmtNode);
   return (node != nullptr) ? node : std::static_pointer_cast<NetObj>(g_entireNetwork);
}
} // namespace

int F_EventNameFromCode(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   wchar_t name[64];
   return ReturnScriptValue(result, EventNameFromCode(argv[0]->getValueAsUInt32(), name) ? vm->createValue(name) : vm->createValue());
}

int F_EventCodeFromName(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   return ReturnScriptValue(result, vm->createValue(EventCodeFromName(argv[0]->getValueAsCString(), 0)));
}

// The first parameter of that name in any letter case; null when it has no value.
int F_GetEventParameter(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   if (!IsEventObject(argv[0]))
      return OVSL_ERR_BAD_CLASS;
   if (!argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   const EventParameters &parameters = EventOfValue(argv[0])->getParameters();
   int index = parameters.indexOfNameIgnoreCase(argv[1]->getValueAsCString());
   return ReturnScriptValue(result, (index >= 0) ? vm->createValue(parameters.getValue(index)) : vm->createValue());
}

// ExpandString(text[, object[, event]]): the object must be readable by the script, so its
// attributes cannot be read through the macros when the object itself may not be. Its
// %[...] macros run library scripts with no security context, so they run only for a script
// that could run library scripts on the object itself.
int F_ExpandString(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 1) || (argc > 3))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   std::shared_ptr<NetObj> object;
   if (argc >= 2)
   {
      if (MonitoredObjectArgument(argv[1], &object) != OVSL_ERR_SUCCESS)
         return OVSL_ERR_NOT_OBJECT;
   }
   else
   {
      object = DefaultExpansionObject();
   }
   if ((argc == 3) && !IsEventObject(argv[2]))
      return OVSL_ERR_NOT_OBJECT;
   if ((object == nullptr) || !vm->validateAccess(0, OBJECT_ACCESS_READ, object.get()))
      return ReturnScriptValue(result, vm->createValue());
   const Event *event = (argc == 3) ? EventOfValue(argv[2]) : nullptr;
   const wchar_t *text = argv[0]->getValueAsCString();
   StringBuffer expanded =
       ExpandText(text, object, nullptr, event, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, MayRunScriptMacros(vm, text, object.get()));
   return ReturnScriptValue(result, vm->createValue(expanded.cstr()));
}
