// The script macro of text expansion: a library script named with an optional entry point and
// arguments runs for the object, alarm and event, and its result becomes the macro's text.
#include "ovcore-datacoll-macros.h"

#include "ovcore-events-alarm-script.h"
#include "ovcore-events-alarms.h"
#include "ovcore-events-event-script.h"
#include "ovcore-events-event.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-script-call.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"

#include <ovlog.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>
#include <ovtext.h>

#include <vector>

namespace
{
constexpr const wchar_t *SCRIPT_MACRO_TAG = L"obj.macro";
constexpr size_t MACRO_TEXT_SIZE = 256;

struct ScriptMacroCall
{
   const wchar_t *objectName;
   uint32_t objectId;
   const wchar_t *eventName;
};

void RunScript(const ScriptMacroCall &call, OVSL_VM *vm, const wchar_t *scriptName, const char *entryPoint,
               std::vector<OVSL_Value *> &arguments, const std::shared_ptr<NetObj> &object, StringBuffer *output)
{
   if (vm->run(static_cast<int>(arguments.size()), arguments.data(), nullptr, nullptr, nullptr,
               (entryPoint[0] != 0) ? entryPoint : nullptr))
   {
      const wchar_t *result = vm->getResult()->getValueAsCString();
      if (result != nullptr)
         output->append(result);
      ovlog_debug_tag(SCRIPT_MACRO_TAG, 6, L"ExpandText(%ls [%u], %ls): Script \"%ls\" executed successfully", call.objectName,
                      call.objectId, call.eventName, scriptName);
      return;
   }
   ovlog_debug_tag(SCRIPT_MACRO_TAG, 6, L"ExpandText(%ls [%u], %ls): Script \"%ls\" execution error (%ls)", call.objectName,
                   call.objectId, call.eventName, scriptName, vm->getErrorText());
   if (object != nullptr)
      ReportScriptError(L"Object", object.get(), 0, vm->getErrorText(), L"%ls", scriptName);
}
} // namespace

namespace
{
const OVSL_Identifier s_macroAlarmName("$alarm");
const OVSL_Identifier s_macroAlarmMessageName("$alarmMessage");
const OVSL_Identifier s_macroAlarmKeyName("$alarmKey");

void SetScriptMacroGlobals(OVSL_VM *vm, const Alarm *alarm, const Event *event)
{
   // The event and alarm classes only read what they wrap.
   if (event != nullptr)
      SetEventScriptGlobal(vm, const_cast<Event *>(event));
   if (alarm == nullptr)
      return;
   vm->setGlobalVariable(s_macroAlarmName, CreateAlarmScriptObject(vm, new Alarm(alarm, true)));
   vm->setGlobalVariable(s_macroAlarmMessageName, vm->createValue(alarm->getMessage().cstr()));
   vm->setGlobalVariable(s_macroAlarmKeyName, vm->createValue(alarm->getKey().cstr()));
}
} // namespace

void RunScriptMacro(const wchar_t *macro, const Alarm *alarm, const Event *event, const std::shared_ptr<NetObj> &object,
                    const std::shared_ptr<DCObjectInfo> &dci, StringBuffer *output)
{
   wchar_t name[MACRO_TEXT_SIZE];
   wcslcpy(name, macro, MACRO_TEXT_SIZE);
   ScriptMacroCall call{(object != nullptr) ? object->getName() : L"<no object>", (object != nullptr) ? object->getId() : 0,
                        (event != nullptr) ? event->getName() : L"<no event>"};

   wchar_t *arguments = wcschr(name, L'(');
   wchar_t argumentList[MACRO_TEXT_SIZE] = L"";
   if (arguments != nullptr)
   {
      size_t length = wcslen(arguments);
      if (arguments[length - 1] != L')')
      {
         ovlog_debug_tag(SCRIPT_MACRO_TAG, 6, L"ExpandText(%ls [%u], %ls): missing closing parenthesis in macro \"%%[%ls]\"",
                         call.objectName, call.objectId, call.eventName, macro);
         return;
      }
      wcslcpy(argumentList, arguments, MACRO_TEXT_SIZE);
      *arguments = 0;
   }
   char entryPoint[SCRIPT_ENTRY_POINT_SIZE];
   const wchar_t *scriptName = ExtractScriptEntryPoint(name, entryPoint);

   ScriptVMHandle handle = CreateServerScriptVM(scriptName, object, DescriptorOfEventItem(dci, event, object.get()));
   if (!handle.isValid())
   {
      ovlog_debug_tag(SCRIPT_MACRO_TAG, 6, L"ExpandText(%ls [%u], %ls): Cannot find script \"%ls\"", call.objectName, call.objectId,
                      call.eventName, scriptName);
      return;
   }
   OVSL_VM *vm = handle.vm;
   if (g_flags & AF_RESTRICT_SCRIPT_WRITES)
      vm->setSecurityContext(new OVSL_ReadOnlySecurityContext());
   SetScriptMacroGlobals(vm, alarm, event);

   std::vector<OVSL_Value *> values;
   wchar_t *cursor = argumentList;
   if (argumentList[0] != 0 && !ParseValueList(vm, &cursor, values, true))
      ovlog_debug_tag(SCRIPT_MACRO_TAG, 6, L"ExpandText(%ls [%u], %ls): cannot parse argument list in macro \"%%[%ls]\"",
                      call.objectName, call.objectId, call.eventName, macro);
   else
      RunScript(call, vm, scriptName, entryPoint, values, object, output);
   delete vm;
}
