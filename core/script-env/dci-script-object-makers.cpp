// The installed makers of "DCI" script objects; null values until data
// collection installs them.
#include "ovcore-script-env-dci.h"

#include <ovsl-vm.h>

// Keeps one set of three function pointers, which SetDCIScriptObjectMakers replaces as a whole;
// the other functions forward to their own pointer and test only that one, so a partly filled set
// also works.
static DCIScriptObjectMakers s_makers = {nullptr, nullptr, nullptr};

void SetDCIScriptObjectMakers(const DCIScriptObjectMakers &makers)
{
   s_makers = makers;
}

OVSL_Value *CreateDCIScriptObject(OVSL_VM *vm, const std::shared_ptr<DCObjectInfo> &dci)
{
   return (s_makers.create != nullptr) ? s_makers.create(vm, dci) : vm->createValue();
}

OVSL_Value *DCObjectForOVSL(OVSL_VM *vm, uint32_t ownerId, uint32_t dciId)
{
   return (s_makers.forItem != nullptr) ? s_makers.forItem(vm, ownerId, dciId) : vm->createValue();
}

// Without a maker this gives a C++ null pointer, not a script null, so the result has to be tested
// before use.
const DCObjectInfo *DCIScriptObjectDescriptor(const OVSL_Value *value)
{
   return (s_makers.descriptor != nullptr) ? s_makers.descriptor(value) : nullptr;
}
