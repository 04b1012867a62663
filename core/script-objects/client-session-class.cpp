// The script class "ClientSession", bound to a session it does not own.
#include "ovcore-script-objects-client-session.h"

#include <ovsl-vm.h>

OVSL_ClientSessionClass g_ovslClientSessionClass;

OVSL_ClientSessionClass::OVSL_ClientSessionClass()
{
   setName(L"ClientSession");
}

OVSL_Value *CreateClientSessionScriptObject(OVSL_VM *vm, ClientSession *session)
{
   return vm->createObjectValue(&g_ovslClientSessionClass, session, true);
}
