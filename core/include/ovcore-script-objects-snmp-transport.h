// The script class "SNMPTransport": an open SNMP transport to one agent that
// a script holds in a variable and reads and writes through (GET of one or
// many objects, SET of one value, walks of a subtree). The script object
// owns the transport and closes it when it goes.
//
// Thread-safety: one class instance shared by every VM; a script object and
// its transport belong to the VM (and thread) running it.
#pragma once

#include <ovsl-object.h>

class OVSL_Value;
class OVSL_VM;
class SNMP_Transport;

class OVSL_SNMPTransportClass : public OVSL_Class
{
 public:
   OVSL_SNMPTransportClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

extern OVSL_SNMPTransportClass g_ovslSnmpTransportClass;

// A new object value owned by the VM; it takes over the transport.
OVSL_Value *CreateSnmpTransportScriptObject(OVSL_VM *vm, SNMP_Transport *transport);
