// The script class "Event": the attributes scripts read from an event, and the event set as
// the script's "$event".
#include "ovcore-script-objects-event.h"

#include "ovcore-events-event.h"

#include <ovsl-vm.h>

// Lets scripts read an event through a fixed table of readers. CreateEventScriptObject wraps the
// event pointer, getAttr finds the reader by attribute name, and SetEventScriptGlobal puts such an
// object into a VM as a global variable.
OVSL_EventClass g_ovslEventClass;

static const OVSL_Identifier s_eventName("$event");

static const OVSL_AttributeReader<Event> s_eventAttributes[] = {
    {"code", [](const Event &e, OVSL_VM *vm) { return vm->createValue(e.getCode()); }},
    {"id", [](const Event &e, OVSL_VM *vm) { return vm->createValue(e.getId()); }},
    {"message", [](const Event &e, OVSL_VM *vm) { return vm->createValue(e.getMessage().cstr()); }},
    {"name", [](const Event &e, OVSL_VM *vm) { return vm->createValue(e.getName()); }},
    {"severity", [](const Event &e, OVSL_VM *vm) { return vm->createValue(e.getSeverity()); }},
    {"sourceId", [](const Event &e, OVSL_VM *vm) { return vm->createValue(e.getSourceId()); }},
};

OVSL_EventClass::OVSL_EventClass()
{
   setName(L"Event");
}

OVSL_Value *OVSL_EventClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_eventAttributes);
}

// The pointer is passed on without a copy, so the event must stay alive for as long as the script
// can read the object.
OVSL_Value *CreateEventScriptObject(OVSL_VM *vm, Event *event)
{
   return vm->createObjectValue(&g_ovslEventClass, event);
}

// Call it before the VM runs a script that reads the variable.
void SetEventScriptGlobal(OVSL_VM *vm, Event *event)
{
   vm->setGlobalVariable(s_eventName, CreateEventScriptObject(vm, event));
}
