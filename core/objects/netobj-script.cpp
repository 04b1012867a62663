// Objects and their relatives as scripts see them, and the attributes that
// server modules compute for objects.
#include "ovcore-modules.h"
#include "ovcore-netobj.h"
#include "ovcore-script-netobj.h"

#include <ovsl-array.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

bool NetObj::getObjectAttribute(const wchar_t *attributeName, wchar_t **value, bool *isAllocated) const
{
   if (IsServerFlagSet(AF_SHUTDOWN))
      return false;
   return ForEachModuleEntry(&OVMODULE::pfGetObjectAttribute,
                             [&](const OVMODULE &, auto hook) { return hook(this, attributeName, value, isAllocated); });
}

OVSL_Value *NetObj::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslNetObjClass, new std::shared_ptr<NetObj>(self()));
}

// The objects in list order as their script objects, leaving out those the
// VM's security context refuses (without a hole in the array).
static OVSL_Value *ScriptArrayOf(OVSL_VM *vm, const std::vector<std::shared_ptr<NObject>> &objects, bool skipTemplates)
{
   auto array = new OVSL_Array(vm);
   for (const std::shared_ptr<NObject> &element : objects)
   {
      auto object = std::static_pointer_cast<NetObj>(element);
      if (skipTemplates && object->getObjectClass() == OBJECT_TEMPLATE)
         continue;
      // The VM logs a refusal.
      if (!vm->validateAccess(0, 1, object.get()))
         continue;
      array->append(object->createOVSLObject(vm));
   }
   return vm->createValue(array);
}

OVSL_Value *NetObj::getParentsForOVSL(OVSL_VM *vm)
{
   return ScriptArrayOf(vm, parentListSnapshot(), true);
}

OVSL_Value *NetObj::getChildrenForOVSL(OVSL_VM *vm)
{
   return ScriptArrayOf(vm, childListSnapshot(), false);
}

bool NetObj::executeHookScript(const wchar_t *)
{
   return false;
}
