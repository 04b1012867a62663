// AI operators as scripts read them: every attribute from the operator's
// accessors at the moment of the read.
#include "ovcore-ai-operator-script.h"

#include "ai-operator-instance.h"

#include <ovsl-vm.h>

// Lets scripts read an operator through a table that maps attribute names to small reader
// functions. Each script object owns a heap-allocated shared pointer, made in
// CreateAIOperatorScriptObject and deleted in onObjectDelete. All script objects refer to this one
// class instance by its address.
OVSL_AIOperatorClass g_ovslAIOperatorClass;

namespace
{
using Operator = std::shared_ptr<AIOperatorInstance>;

// The cast fixes the type at 64 bits, so the value does not depend on how the platform defines
// time_t.
OVSL_Value *Seconds(OVSL_VM *vm, time_t time)
{
   return vm->createValue(static_cast<int64_t>(time));
}

// A new attribute needs only a line here. Each reader calls its accessor separately, so two
// attributes read one after the other may come from before and after a change. Strings are passed
// as pointers into what the accessor returned, which is valid only until the createValue call
// ends.
const OVSL_AttributeReader<Operator> s_operatorAttributes[] = {
    {"consecutiveFailures", [](const Operator &o, OVSL_VM *vm) { return vm->createValue(o->getConsecutiveFailures()); }},
    {"creationTime", [](const Operator &o, OVSL_VM *vm) { return Seconds(vm, o->getCreationTime()); }},
    {"currentFocus", [](const Operator &o, OVSL_VM *vm) { return vm->createValue(o->getCurrentFocus().cstr()); }},
    {"dailyTokenBudget", [](const Operator &o, OVSL_VM *vm) { return vm->createValue(o->getDailyTokenBudget()); }},
    {"description", [](const Operator &o, OVSL_VM *vm) { return vm->createValue(o->getDescription().cstr()); }},
    {"enabled", [](const Operator &o, OVSL_VM *vm) { return vm->createValue(o->isEnabled()); }},
    {"executing", [](const Operator &o, OVSL_VM *vm) { return vm->createValue(o->isExecuting()); }},
    {"id", [](const Operator &o, OVSL_VM *vm) { return vm->createValue(o->getId()); }},
    {"iteration", [](const Operator &o, OVSL_VM *vm) { return vm->createValue(o->getIteration()); }},
    {"lastExecutionTime", [](const Operator &o, OVSL_VM *vm) { return Seconds(vm, o->getLastExecutionTime()); }},
    {"lastExplanation", [](const Operator &o, OVSL_VM *vm) { return vm->createValue(o->getLastExplanation().cstr()); }},
    {"maxInterval", [](const Operator &o, OVSL_VM *vm) { return vm->createValue(o->getMaxInterval()); }},
    {"memento", [](const Operator &o, OVSL_VM *vm) { return vm->createValue(o->getMemento().c_str()); }},
    {"minInterval", [](const Operator &o, OVSL_VM *vm) { return vm->createValue(o->getMinInterval()); }},
    {"modelSlot", [](const Operator &o, OVSL_VM *vm) { return vm->createValue(o->getModelSlot().c_str()); }},
    {"modificationTime", [](const Operator &o, OVSL_VM *vm) { return Seconds(vm, o->getModificationTime()); }},
    {"name", [](const Operator &o, OVSL_VM *vm) { return vm->createValue(o->getName().c_str()); }},
    {"nextExecutionTime", [](const Operator &o, OVSL_VM *vm) { return Seconds(vm, o->getNextExecutionTime()); }},
    {"ownerUserId", [](const Operator &o, OVSL_VM *vm) { return vm->createValue(o->getOwnerUserId()); }},
    {"personaPrompt", [](const Operator &o, OVSL_VM *vm) { return vm->createValue(o->getPersonaPrompt().c_str()); }},
    {"scopeFilter", [](const Operator &o, OVSL_VM *vm) { return vm->createValue(o->getScopeFilter().c_str()); }},
    {"tokensUsedToday", [](const Operator &o, OVSL_VM *vm) { return vm->createValue(o->getTokensUsedToday()); }},
    {"watchList", [](const Operator &o, OVSL_VM *vm) { return vm->createValue(o->getWatchList().c_str()); }},
};
} // namespace

OVSL_AIOperatorClass::OVSL_AIOperatorClass()
{
   setName(L"AIOperator");
}

OVSL_Value *OVSL_AIOperatorClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   // The table is the only source of attributes here, so a name has to be listed there to be
   // readable.
   return getTableAttribute(object, name, s_operatorAttributes);
}

void OVSL_AIOperatorClass::onObjectDelete(OVSL_Object *object)
{
   // Deletes the shared pointer, not the operator itself, which goes away only when its last owner
   // lets go.
   delete static_cast<Operator *>(object->getData());
}

OVSL_Value *CreateAIOperatorScriptObject(OVSL_VM *vm, std::shared_ptr<AIOperatorInstance> instance)
{
   // The script's own shared pointer keeps the operator readable even after it has been removed
   // elsewhere while the script still runs.
   return vm->createObjectValue(&g_ovslAIOperatorClass, new Operator(std::move(instance)));
}
