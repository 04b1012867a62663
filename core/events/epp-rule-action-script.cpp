// The action script of a rule: run for every matching event with the
// event's parameter values as arguments. Unlike the filter it may change
// things, so it never gets the read-only context; its result is not used.
#include "epp-rule-scripts.h"

#include "ovcore-events-event-script.h"
#include "ovcore-events-event.h"
#include "ovcore-events-rule.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-script-objects-vm.h"

#include <ovlog.h>
#include <ovsl-vm.h>

#include <vector>

#define DEBUG_TAG L"event.policy"

static void AppendError(StringBuffer *errors, const wchar_t *text)
{
   if (errors != nullptr)
      errors->append(text);
}

bool EPRule::executeActionScript(Event *event, const std::shared_ptr<NetObj> &source, StringBuffer *errors) const
{
   if (m_actionProgram == nullptr)
      return true;
   ScriptVMHandle handle = CreateRuleScriptVM(*this, m_actionProgram, *event, source, L"action script");
   if (!handle.isValid())
   {
      if (handle.reason == SCRIPT_IS_EMPTY)
         return true;
      AppendError(errors, L"Script load failed");
      return false;
   }
   OVSL_VM *vm = handle.vm;
   SetEventScriptGlobal(vm, event);
   std::vector<OVSL_Value *> arguments = EventParameterArguments(vm, *event);
   bool succeeded = vm->run(static_cast<int>(arguments.size()), arguments.data());
   if (!succeeded)
   {
      ReportScriptError(L"Event processing", source.get(), 0, vm->getErrorText(), L"EPP::%ls::%u", m_chainName.cstr(), m_id + 1);
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG,
                      L"Failed to execute action script for event processing policy rule #%u in chain \"%ls\" (%ls)", m_id + 1,
                      m_chainName.cstr(), vm->getErrorText());
      AppendError(errors, vm->getErrorText());
   }
   delete vm;
   return succeeded;
}
