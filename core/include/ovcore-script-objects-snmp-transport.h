// The script class "SNMPTransport": an open SNMP transport to one agent that
// a script holds in a variable and reads and writes through (GET of one or
// many objects, SET of one value, walks of a subtree). The script object
// owns the transport and closes it when it goes, and keeps the identifier
// of the node it leads to (0 for none, as in discovery filters): a SET asks
// the control right on that node, and a transport without one refuses SETs
// to every VM with a security context. A walk that passes 100,000
// variables fails, so a device that keeps answering cannot exhaust the
// server's memory.
//
// The server functions "SNMPGet", "SNMPSet" and "SNMPWalk" run through the
// same requests as the methods, declared below.
//
// Thread-safety: one class instance shared by every VM; a script object and
// its transport belong to the VM (and thread) running it.
#pragma once

#include <ovsl-object.h>

#include <cstdint>

class OVSL_Value;
class OVSL_VM;
class SNMP_ObjectId;
class SNMP_Transport;

class OVSL_SNMPTransportClass : public OVSL_Class
{
 public:
   OVSL_SNMPTransportClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

extern OVSL_SNMPTransportClass g_ovslSnmpTransportClass;

// A new object value owned by the VM; it takes over the transport to the
// node (0: a transport of no node).
OVSL_Value *CreateSnmpTransportScriptObject(OVSL_VM *vm, SNMP_Transport *transport, uint32_t nodeId);

// The transport of a script object of the class.
SNMP_Transport *SnmpTransportOfScriptObject(OVSL_Object *object);

// One GET of one identifier: its variable as an "SNMPVarBind" object, or
// null on any failure (no answer, an error status, no variable).
OVSL_Value *SnmpGetFromScript(OVSL_Object *transport, const SNMP_ObjectId &oid, OVSL_VM *vm);

// A SET of the text or "ByteStream" value, of the named ASN.1 type (null:
// OCTET STRING), refused without the control right; every request sent is
// audited. Debug lines start with label ("SNMPSet"). The result is false
// or true.
OVSL_Value *SnmpSetFromScript(OVSL_Object *transport, const wchar_t *oid, OVSL_Value *value, const wchar_t *dataType, const wchar_t *label,
                              OVSL_VM *vm);

// The subtree's variables as an array of "SNMPVarBind" objects in the
// order received, or null when the walk fails, is stopped or passes the cap.
OVSL_Value *SnmpWalkFromScript(OVSL_Object *transport, const wchar_t *root, OVSL_VM *vm);
