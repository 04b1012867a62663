// The script class "SNMPVarBind": the name, type and value of an SNMP variable.
#include "ovcore-script-objects-snmp-varbind.h"

#include <ovsl-vm.h>
#include <ovsnmp.h>

OVSL_SNMPVarBindClass g_ovslSnmpVarBindClass;

static const OVSL_AttributeReader<SNMP_Variable> s_varBindAttributes[] = {
    {"name", [](const SNMP_Variable &v, OVSL_VM *vm) { return vm->createValue(v.getName().toString().cstr()); }},
    {"type", [](const SNMP_Variable &v, OVSL_VM *vm) { return vm->createValue(v.getType()); }},
    {"value", [](const SNMP_Variable &v, OVSL_VM *vm) { return vm->createValue(v.getValueAsString().cstr()); }},
};

OVSL_SNMPVarBindClass::OVSL_SNMPVarBindClass()
{
   setName(L"SNMPVarBind");
}

OVSL_Value *OVSL_SNMPVarBindClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_varBindAttributes);
}

void OVSL_SNMPVarBindClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<SNMP_Variable *>(object->getData());
}

OVSL_Value *CreateSnmpVarBindScriptObject(OVSL_VM *vm, SNMP_Variable *variable)
{
   return vm->createObjectValue(&g_ovslSnmpVarBindClass, variable);
}
