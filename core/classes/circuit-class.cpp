// The script class "Circuit": its automatic binding script and member interfaces, and what
// the "NetObj" class answers.
#include "ovcore-classes-circuit-script.h"

#include "ovcore-classes-circuit.h"

#include <ovsl-vm.h>

// Answers script reads of a circuit's attributes. getAttr asks OVSL_DCTargetClass first and falls
// back to the table here when that gives no value. The binding attributes look at filter 0, the
// one the automatic binding poll decides by, and are read from the circuit at each access.
OVSL_CircuitClass g_ovslCircuitClass;

static const Circuit &CircuitOf(const std::shared_ptr<NetObj> &object)
{
   return static_cast<const Circuit &>(*object);
}

static OVSL_Value *FilterSource(const std::shared_ptr<NetObj> &object, OVSL_VM *vm)
{
   // The source may come back as nullptr; the script then gets an empty text rather than a null
   // value.
   std::unique_ptr<String> source = CircuitOf(object).getAutoBindFilterSource(0);
   return vm->createValue((source != nullptr) ? source->cstr() : L"");
}

static const OVSL_AttributeReader<std::shared_ptr<NetObj>> s_circuitAttributes[] = {
    {"autoBindScript", FilterSource},
    {"interfaces", [](const std::shared_ptr<NetObj> &o, OVSL_VM *vm) { return CircuitOf(o).getInterfacesForOVSL(vm); }},
    {"isAutoBindEnabled", [](const std::shared_ptr<NetObj> &o, OVSL_VM *vm) { return vm->createValue(CircuitOf(o).isAutoBindEnabled(0)); }},
    {"isAutoUnbindEnabled",
     [](const std::shared_ptr<NetObj> &o, OVSL_VM *vm) { return vm->createValue(CircuitOf(o).isAutoUnbindEnabled(0)); }},
};

OVSL_CircuitClass::OVSL_CircuitClass()
{
   setName(L"Circuit");
}

OVSL_Value *OVSL_CircuitClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_DCTargetClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_circuitAttributes);
}
