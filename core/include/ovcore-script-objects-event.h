// The script class "Event": scripts that event posting and processing run
// see the event through it as "$event". The script object wraps the live
// event without owning it, so it must not outlive the run it was made for.
// Until the script bindings are built it only reads the event's identity,
// severity and message; scripts cannot change the event yet.
//
// Thread-safety: one class instance shared by every VM; a script object
// belongs to the VM (and thread) running it.
#pragma once

#include <ovsl-object.h>

class Event;
class OVSL_Value;
class OVSL_VM;

class OVSL_EventClass : public OVSL_Class
{
 public:
   OVSL_EventClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_EventClass g_ovslEventClass;

// A new object value of class "Event" owned by the VM, wrapping the event.
OVSL_Value *CreateEventScriptObject(OVSL_VM *vm, Event *event);

// Makes the event the VM's "$event".
void SetEventScriptGlobal(OVSL_VM *vm, Event *event);
