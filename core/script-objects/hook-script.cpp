// Hook scripts: library scripts named "Hook::" and the hook's name, which
// the server runs at fixed points (discovery, object changes) when an
// operator wrote one.
#include "ovcore-script-objects-vm.h"

#include <ovlog.h>
#include <ovtext.h>

ScriptVMHandle FindHookScript(const wchar_t *hookName, const std::shared_ptr<NetObj> &object)
{
   wchar_t scriptName[MAX_HOOK_SCRIPT_NAME] = L"Hook::";
   wcslcat(scriptName, hookName, MAX_HOOK_SCRIPT_NAME);
   ScriptVMHandle handle = CreateServerScriptVM(scriptName, object, std::shared_ptr<DCObjectInfo>());
   if (!handle.isValid())
      ovlog_debug_tag(L"ovsl.hooks", 7, L"FindHookScript: cannot load hook script \"%ls\" (%ls)", hookName, handle.failureReasonText());
   return handle;
}
