// Objects and their relatives as scripts see them, the attributes that
// server modules compute for objects, and the hook scripts objects run;
// the script class and the run come from the scripting installed above.
#include "ovcore-kernel-modules.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-script-read.h"
#include "ovcore-objects-scripting.h"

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
   OVSL_Class *scriptClass = ObjectScriptClass();
   if (scriptClass == nullptr)
      return vm->createValue();
   return vm->createObjectValue(scriptClass, new std::shared_ptr<NetObj>(self()));
}

// The objects in list order as their script objects, leaving out those the
// VM's security context refuses (without a hole in the array).
static OVSL_Value *ScriptArrayOf(OVSL_VM *vm, const std::vector<std::shared_ptr<NObject>> &objects, bool skipTemplates)
{
   std::vector<std::shared_ptr<NetObj>> listed;
   for (const std::shared_ptr<NObject> &element : objects)
   {
      auto object = std::static_pointer_cast<NetObj>(element);
      if (!skipTemplates || object->getObjectClass() != OBJECT_TEMPLATE)
         listed.push_back(std::move(object));
   }
   return ReadableObjectsForOVSL(vm, listed);
}

OVSL_Value *NetObj::getParentsForOVSL(OVSL_VM *vm)
{
   return ScriptArrayOf(vm, parentListSnapshot(), true);
}

OVSL_Value *NetObj::getChildrenForOVSL(OVSL_VM *vm)
{
   return ScriptArrayOf(vm, childListSnapshot(), false);
}

bool NetObj::executeHookScript(const wchar_t *hookName)
{
   if (IsServerFlagSet(AF_SHUTDOWN))
      return false;
   return RunObjectHookScript(self(), hookName);
}
