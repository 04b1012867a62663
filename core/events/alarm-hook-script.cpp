// The hook script run on each change of an alarm's state, given a copy of the alarm as
// `$alarm` on the main thread pool.
#include "ovcore-events-alarm-script.h"
#include "ovcore-events-alarms.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-script-objects-vm.h"

#include <ovlog.h>
#include <ovsl-vm.h>
#include <ovthreadpool.h>

#define ALARM_HOOK_DEBUG_TAG L"alarm"

static const OVSL_Identifier s_alarmGlobalName("$alarm");

static void RunAlarmStateHook(OVSL_VM *vm)
{
   if (!vm->run())
   {
      ovlog_debug_tag(ALARM_HOOK_DEBUG_TAG, 4, L"Alarm::executeHookScript: hook script execution error (%ls)", vm->getErrorText());
      ReportScriptError(L"Alarm", nullptr, 0, vm->getErrorText(), L"Hook::AlarmStateChange");
   }
   delete vm;
}

void Alarm::executeHookScript() const
{
   ScriptVMHandle handle = CreateServerScriptVM(L"Hook::AlarmStateChange", std::shared_ptr<NetObj>(), nullptr);
   if (!handle.isValid())
   {
      ovlog_debug_tag(ALARM_HOOK_DEBUG_TAG, 7, L"Alarm::executeHookScript: hook script %ls",
                      (handle.reason == SCRIPT_IS_EMPTY) ? L"is empty" : L"not found");
      return;
   }
   handle.vm->setGlobalVariable(s_alarmGlobalName, CreateAlarmScriptObject(handle.vm, new Alarm(this, true)));
   ThreadPoolExecute(g_mainThreadPool, RunAlarmStateHook, handle.vm);
}
