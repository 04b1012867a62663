// The script class "Event": scripts of the event processing policy, hooks,
// actions and notifications see and change an event through it. A borrowed
// object (the keep flag set) wraps an event its lender keeps and frees,
// so it must not outlive the run it was made for; an owned object frees
// its event when the last script reference goes. Changes go straight into
// the event; no assignment to an event fails.
//
// Thread-safety: one class instance shared by every VM; a script object
// belongs to the VM (and thread) running it, as does its event while the
// script runs.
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
   bool setAttr(OVSL_Object *object, const OVSL_Identifier &name, OVSL_Value *value) override;
   void onObjectDelete(OVSL_Object *object) override;
};

extern OVSL_EventClass g_ovslEventClass;

// A new object value of class "Event" owned by the VM, borrowing the event.
OVSL_Value *CreateEventScriptObject(OVSL_VM *vm, Event *event);
// The same, taking the event over.
OVSL_Value *CreateOwnedEventScriptObject(OVSL_VM *vm, Event *event);

// Makes the event the VM's "$event", borrowed.
void SetEventScriptGlobal(OVSL_VM *vm, Event *event);
