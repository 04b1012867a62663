// The script class "ClientSession": a client session as scripts see it,
// given to the login hook as "$session". The object only refers to the
// session, which outlives the VM that runs the hook; it has no attributes
// yet.
//
// Thread-safety: one class instance shared by every VM; a script object
// belongs to the VM (and thread) running it.
#pragma once

#include <ovsl-object.h>

class ClientSession;
class OVSL_Value;
class OVSL_VM;

class OVSL_ClientSessionClass : public OVSL_Class
{
 public:
   OVSL_ClientSessionClass();
};

extern OVSL_ClientSessionClass g_ovslClientSessionClass;

// A new object value owned by the VM, bound to the session, which must
// outlive the VM.
OVSL_Value *CreateClientSessionScriptObject(OVSL_VM *vm, ClientSession *session);
