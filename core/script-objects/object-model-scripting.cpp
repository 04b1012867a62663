// The scripting the object model is given: objects seen through the script
// class "NetObj", and an object's hook scripts run with the object as
// context.
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-scripting.h"
#include "ovcore-script-objects-netobj.h"
#include "ovcore-script-objects-object-scripting.h"
#include "ovcore-script-objects-vm.h"

#include <ovlog.h>
#include <ovsl-vm.h>
#include <ovtext.h>

static const wchar_t HOOK_DEBUG_TAG[] = L"obj.lifecycle";

static bool RunHookScript(const std::shared_ptr<NetObj> &object, const wchar_t *hookName)
{
   ScriptVMHandle handle = FindHookScript(hookName, object);
   wchar_t scriptName[MAX_HOOK_SCRIPT_NAME] = L"Hook::";
   wcslcat(scriptName, hookName, MAX_HOOK_SCRIPT_NAME);
   if (!handle.isValid())
   {
      ovlog_debug_tag(HOOK_DEBUG_TAG, 7, L"NetObj::executeHookScript(%ls [%u]): hook script \"%ls\" %ls", object->getName(),
                      object->getId(), scriptName, (handle.reason == SCRIPT_IS_EMPTY) ? L"is empty" : L"not found");
      return false;
   }

   // The result is not used. The object is attached so the script's poller trace reaches the
   // poll that runs the hook.
   OVSL_VM *vm = handle.vm;
   vm->setUserData(object.get());
   if (!vm->run())
   {
      ovlog_debug_tag(HOOK_DEBUG_TAG, 4, L"NetObj::executeHookScript(%ls [%u]): hook script \"%ls\" execution error: %ls",
                      object->getName(), object->getId(), scriptName, vm->getErrorText());
      ReportScriptError(L"Object", object.get(), 0, vm->getErrorText(), L"%ls", scriptName);
      object->sendPollerMsg(L"\x7F"
                            L"eRuntime error in hook script %ls (%ls)\r\n",
                            scriptName, vm->getErrorText());
   }
   delete vm;
   return true;
}

void InstallObjectScripting()
{
   SetObjectScripting({&g_ovslNetObjClass, RunHookScript});
}
