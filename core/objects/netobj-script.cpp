// Objects and their relatives as scripts see them, the attributes that
// server modules compute for objects, and the hook scripts objects run.
#include "ovcore-kernel-modules.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-script-read.h"
#include "ovcore-script-objects-netobj.h"
#include "ovcore-script-objects-vm.h"

#include <ovsl-vm.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovtext.h>

static const wchar_t HOOK_DEBUG_TAG[] = L"obj.lifecycle";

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

   ScriptVMHandle handle = FindHookScript(hookName, self());
   wchar_t scriptName[MAX_HOOK_SCRIPT_NAME] = L"Hook::";
   wcslcat(scriptName, hookName, MAX_HOOK_SCRIPT_NAME);
   if (!handle.isValid())
   {
      ovlog_debug_tag(HOOK_DEBUG_TAG, 7, L"NetObj::executeHookScript(%ls [%u]): hook script \"%ls\" %ls", name, id, scriptName,
                      (handle.reason == SCRIPT_IS_EMPTY) ? L"is empty" : L"not found");
      return false;
   }

   // The result is not used. The object is attached so the script's poller trace reaches the
   // poll that runs the hook.
   OVSL_VM *vm = handle.vm;
   vm->setUserData(this);
   if (!vm->run())
   {
      ovlog_debug_tag(HOOK_DEBUG_TAG, 4, L"NetObj::executeHookScript(%ls [%u]): hook script \"%ls\" execution error: %ls", name, id,
                      scriptName, vm->getErrorText());
      ReportScriptError(L"Object", this, 0, vm->getErrorText(), L"%ls", scriptName);
      sendPollerMsg(L"\x7F"
                    L"eRuntime error in hook script %ls (%ls)\r\n",
                    scriptName, vm->getErrorText());
   }
   delete vm;
   return true;
}
