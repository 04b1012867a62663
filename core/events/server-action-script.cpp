// The script action: a library script named by the action's recipient,
// "name", "name(arguments)" or "name.entry(arguments)", run with the event
// as "$event" and the event's parameter values after the given arguments.
#include "action-execution.h"

#include "ovcore-events-event-script.h"
#include "ovcore-objects-script-call.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-script-objects-vm.h"

#include <ovlog.h>
#include <ovsl-vm.h>
#include <ovtext.h>

#include <cwchar>
#include <vector>

namespace
{
constexpr size_t SCRIPT_REFERENCE_SIZE = 256;

struct ScriptCall
{
   wchar_t text[SCRIPT_REFERENCE_SIZE];
   const wchar_t *name;
   // With its parentheses; empty without an argument list.
   wchar_t argumentList[SCRIPT_REFERENCE_SIZE];
   char entryPoint[SCRIPT_ENTRY_POINT_SIZE];
};

bool ParseScriptCall(const wchar_t *reference, ScriptCall *call)
{
   wcslcpy(call->text, String(reference).left(SCRIPT_REFERENCE_SIZE - 1).trimmed(), SCRIPT_REFERENCE_SIZE);
   call->argumentList[0] = 0;
   wchar_t *open = wcschr(call->text, L'(');
   if (open != nullptr)
   {
      if (call->text[wcslen(call->text) - 1] != L')')
         return false;
      wcslcpy(call->argumentList, open, SCRIPT_REFERENCE_SIZE);
      *open = 0;
   }
   call->name = ExtractScriptEntryPoint(call->text, call->entryPoint);
   return true;
}

bool BuildArguments(OVSL_VM *vm, const ScriptCall &call, const Event &event, std::vector<OVSL_Value *> *arguments)
{
   wchar_t argumentList[SCRIPT_REFERENCE_SIZE];
   wcslcpy(argumentList, call.argumentList, SCRIPT_REFERENCE_SIZE);
   wchar_t *cursor = argumentList;
   if ((argumentList[0] != 0) && !ParseValueList(vm, &cursor, *arguments, true))
   {
      ovlog_debug_tag(ACTION_DEBUG_TAG, 6, L"ExecuteActionScript: Argument parsing error for script %ls", call.name);
      return false;
   }
   const EventParameters &parameters = event.getParameters();
   for (int i = 0; i < parameters.size(); i++)
      arguments->push_back(vm->createValue(parameters.getValue(i)));
   return true;
}

bool RunActionScript(OVSL_VM *vm, const ScriptCall &call, Event *event, const std::shared_ptr<NetObj> &source)
{
   SetEventScriptGlobal(vm, event);
   std::vector<OVSL_Value *> arguments;
   if (!BuildArguments(vm, call, *event, &arguments))
      return false;
   if (vm->run(static_cast<int>(arguments.size()), arguments.data(), nullptr, nullptr, nullptr,
               (call.entryPoint[0] != 0) ? call.entryPoint : nullptr))
   {
      ovlog_debug_tag(ACTION_DEBUG_TAG, 4, L"ExecuteActionScript: script %ls successfully executed", call.name);
      return true;
   }
   ovlog_debug_tag(ACTION_DEBUG_TAG, 4, L"ExecuteActionScript: Script %ls execution error: %ls", call.name, vm->getErrorText());
   ReportScriptError(L"Action", source.get(), 0, vm->getErrorText(), L"%ls", call.name);
   return false;
}
} // namespace

void ExecuteActionScript(ActionExecutionContext *context)
{
   std::unique_ptr<ActionExecutionContext> owner(context);
   ScriptCall call;
   if (!ParseScriptCall(context->recipient, &call))
   {
      context->success = false;
      return;
   }
   std::shared_ptr<NetObj> source = FindObjectById(context->eventCopy->getSourceId());
   ScriptVMHandle handle = CreateServerScriptVM(call.name, source, nullptr);
   if (!handle.isValid())
   {
      ReportScriptError(L"ExecuteActionScript", nullptr, 0, handle.failureReasonText(), L"%ls", call.name);
      context->success = false;
      return;
   }
   context->success = RunActionScript(handle.vm, call, context->eventCopy.get(), source);
   delete handle.vm;
}
