// The scheduled task "Execute.Script": a library script named with its
// arguments in the task's data, run for the task's object under its owner's
// rights, so a task does no more than its owner could do by hand.
#include "ovcore-script-objects.h"

#include "ovcore-kernel-scheduler.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-script-call.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"

#include <ovlog.h>
#include <ovsl-vm.h>
#include <ovtext.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <vector>

namespace
{
constexpr const wchar_t *SCHEDULED_DEBUG_TAG = L"scripts.scheduled";
constexpr size_t SCRIPT_NAME_LENGTH = 255;
constexpr size_t ARGUMENTS_LENGTH = 4095;

// Where each line names the object, or says it has none.
class ScheduledRun
{
 public:
   ScheduledRun(const wchar_t *scriptName, const std::shared_ptr<NetObj> &object) : m_scriptName(scriptName), m_object(object) {}

   void logStep(const wchar_t *what) const
   {
      if (m_object != nullptr)
         ovlog_debug_tag(SCHEDULED_DEBUG_TAG, 4, L"ExecuteScheduledScript(%ls): %ls (object \"%ls\" [%u])", m_scriptName, what,
                         m_object->getName(), m_object->getId());
      else
         ovlog_debug_tag(SCHEDULED_DEBUG_TAG, 4, L"ExecuteScheduledScript(%ls): %ls (not attached to object)", m_scriptName, what);
   }

   void logOutcome(OVSL_VM *vm, bool success) const
   {
      if (success && (m_object != nullptr))
         ovlog_debug_tag(SCHEDULED_DEBUG_TAG, 4, L"ExecuteScheduledScript(%ls): Script executed successfully on object \"%ls\" [%u]",
                         m_scriptName, m_object->getName(), m_object->getId());
      else if (success)
         ovlog_debug_tag(SCHEDULED_DEBUG_TAG, 4, L"ExecuteScheduledScript(%ls): Script executed successfully (not attached to object)",
                         m_scriptName);
      else if (m_object != nullptr)
         ovlog_debug_tag(SCHEDULED_DEBUG_TAG, 4, L"ExecuteScheduledScript(%ls): Script execution error on object \"%ls\" [%u]: %ls",
                         m_scriptName, m_object->getName(), m_object->getId(), vm->getErrorText());
      else
         ovlog_debug_tag(SCHEDULED_DEBUG_TAG, 4, L"ExecuteScheduledScript(%ls): Script execution error (not attached to object): %ls",
                         m_scriptName, vm->getErrorText());
   }

 private:
   const wchar_t *m_scriptName;
   const std::shared_ptr<NetObj> &m_object;
};
} // namespace

void ExecuteScheduledScript(const std::shared_ptr<ScheduledTaskParameters> &parameters)
{
   const wchar_t *data = (parameters->m_persistentData != nullptr) ? parameters->m_persistentData : L"";
   const wchar_t *open = wcschr(data, L'(');
   wchar_t scriptName[SCRIPT_NAME_LENGTH + 1];
   wcslcpy(scriptName, data, std::min(SCRIPT_NAME_LENGTH, static_cast<size_t>((open != nullptr) ? open - data : wcslen(data))) + 1);
   TrimW(scriptName);

   std::shared_ptr<NetObj> object = FindObjectById(parameters->m_objectId);
   if ((object != nullptr) && !object->checkAccessRights(parameters->m_userId, OBJECT_ACCESS_CONTROL))
   {
      ovlog_debug_tag(SCHEDULED_DEBUG_TAG, 4, L"ExecuteScheduledScript(%ls): access denied for userId %u object \"%ls\" [%u]", scriptName,
                      parameters->m_userId, object->getName(), object->getId());
      return;
   }

   ScheduledRun run(scriptName, object);
   ScriptVMHandle handle = CreateServerScriptVM(scriptName, object, nullptr);
   if (!handle.isValid())
   {
      run.logStep(L"cannot create VM");
      return;
   }
   std::unique_ptr<OVSL_VM> vm(handle.vm);
   vm->setSecurityContext(new OVSL_UserSecurityContext(parameters->m_userId));

   std::vector<OVSL_Value *> arguments;
   if (open != nullptr)
   {
      wchar_t argumentList[ARGUMENTS_LENGTH + 1];
      wcslcpy(argumentList, open, ARGUMENTS_LENGTH + 1);
      wchar_t *cursor = argumentList;
      if (!ParseValueList(vm.get(), &cursor, arguments, true))
      {
         run.logStep(L"argument parsing error");
         return;
      }
   }
   run.logOutcome(vm.get(), vm->run(static_cast<int>(arguments.size()), arguments.data()));
}
