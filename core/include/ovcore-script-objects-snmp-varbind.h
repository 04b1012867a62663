// The script class "SNMPVarBind": one SNMP variable (name, value, type) that
// the script object owns and frees with itself, so it outlives the transport
// it came through. Trap transformation scripts see a trap's variables
// through it in "$varbinds"; GETs and walks of "SNMPTransport" return it.
//
// Thread-safety: one class instance shared by every VM; a script object
// belongs to the VM (and thread) running it.
#pragma once

#include <ovsl-object.h>

#include <cstddef>

class OVSL_Value;
class OVSL_VM;
class SNMP_Variable;

class OVSL_SNMPVarBindClass : public OVSL_Class
{
 public:
   OVSL_SNMPVarBindClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

extern OVSL_SNMPVarBindClass g_ovslSnmpVarBindClass;

// A new object value owned by the VM; it takes over the variable.
OVSL_Value *CreateSnmpVarBindScriptObject(OVSL_VM *vm, SNMP_Variable *variable);

// The text of the attribute "printableValue": the value under the display
// hint the MIB tree gives its object. Device communication, which holds the
// MIB tree, installs it at start-up; until then the attribute is the
// variable's printable text.
using SnmpVarBindValueFormatter = wchar_t *(*)(const SNMP_Variable *variable, wchar_t *buffer, size_t size);
void SetSnmpVarBindValueFormatter(SnmpVarBindValueFormatter formatter);
