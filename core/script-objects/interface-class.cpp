// The script class "Interface": its attributes and flags, and the methods that clear its peer
// or set its expected state when the script may change it.
#include "ovcore-script-objects-interface.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-classes-interface.h"

#include <ovsl-vm.h>

OVSL_InterfaceClass g_ovslInterfaceClass;

static Interface &InterfaceOf(const std::shared_ptr<NetObj> &object)
{
   return static_cast<Interface &>(*object);
}

static OVSL_Value *FlagValue(const std::shared_ptr<NetObj> &object, OVSL_VM *vm, uint32_t flag)
{
   return vm->createValue((InterfaceOf(object).getFlags() & flag) != 0);
}

static const OVSL_AttributeReader<std::shared_ptr<NetObj>> s_interfaceAttributes[] = {
    {"expectedState", [](const std::shared_ptr<NetObj> &o, OVSL_VM *vm) { return vm->createValue(InterfaceOf(o).getExpectedState()); }},
    {"isExcludedFromTopology", [](const std::shared_ptr<NetObj> &o, OVSL_VM *vm) { return FlagValue(o, vm, IF_EXCLUDE_FROM_TOPOLOGY); }},
    {"isIncludedInIcmpPoll", [](const std::shared_ptr<NetObj> &o, OVSL_VM *vm) { return FlagValue(o, vm, IF_INCLUDE_IN_ICMP_POLL); }},
    {"isLoopback", [](const std::shared_ptr<NetObj> &o, OVSL_VM *vm) { return FlagValue(o, vm, IF_LOOPBACK); }},
    {"isManuallyCreated", [](const std::shared_ptr<NetObj> &o, OVSL_VM *vm) { return FlagValue(o, vm, IF_CREATED_MANUALLY); }},
    {"isPhysicalPort", [](const std::shared_ptr<NetObj> &o, OVSL_VM *vm) { return FlagValue(o, vm, IF_PHYSICAL_PORT); }},
};

// The interface when the script may change it, else null.
static Interface *ModifiableInterface(OVSL_Object *object, OVSL_VM *vm)
{
   Interface &iface = InterfaceOf(OVSL_NetObjClass::objectOf(object));
   return vm->validateAccess(0, ACCESS_MODIFY, static_cast<NetObj *>(&iface)) ? &iface : nullptr;
}

static int ClearPeer(OVSL_Object *object, int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   if (Interface *iface = ModifiableInterface(object, vm))
      iface->clearPeer();
   *result = vm->createValue();
   return OVSL_ERR_SUCCESS;
}

// An expected state outside UP, DOWN, IGNORE and AUTO changes nothing.
static int SetExpectedState(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   int32_t state = argv[0]->getValueAsInt32();
   Interface *iface = ModifiableInterface(object, vm);
   if (iface != nullptr && state >= IF_EXPECTED_STATE_UP && state <= IF_EXPECTED_STATE_AUTO)
      iface->setExpectedState(state);
   *result = vm->createValue();
   return OVSL_ERR_SUCCESS;
}

OVSL_InterfaceClass::OVSL_InterfaceClass()
{
   setName(L"Interface");
   m_methods.emplace(OVSL_Identifier("clearPeer"), OVSL_ExtMethod{ClearPeer, 0});
   m_methods.emplace(OVSL_Identifier("setExpectedState"), OVSL_ExtMethod{SetExpectedState, 1});
}

OVSL_Value *OVSL_InterfaceClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_NetObjClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_interfaceAttributes);
}
