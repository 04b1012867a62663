// The script class "ClientSession": a client session as scripts see it,
// given to the login hook as "$session". The object only refers to the
// session, which outlives the VM that runs the hook. Its attributes read
// the session's fields and are defined by the sessions subsystem
// (core/sessions/client-session-script-attributes.cpp); the login hook
// runs before the login completes, so until then "loginName" is empty and
// "name" and "loginTime" are those of the unauthenticated session.
//
// Thread-safety: one class instance shared by every VM; a script object
// belongs to the VM (and thread) running it, the session's own login step.
#pragma once

#include <ovsl-object.h>

class ClientSession;
class OVSL_Value;
class OVSL_VM;

class OVSL_ClientSessionClass : public OVSL_Class
{
 public:
   OVSL_ClientSessionClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_ClientSessionClass g_ovslClientSessionClass;

// A new object value owned by the VM, bound to the session, which must
// outlive the VM.
OVSL_Value *CreateClientSessionScriptObject(OVSL_VM *vm, ClientSession *session);
