// Runs a library script that the AI assistant offers as a function: the
// model's argument list becomes the script's arguments, and the script may
// reach only what the calling user may.
#include "ovcore-ai-functions.h"
#include "ovcore-objects-script-call.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"

#include <ovsl-vm.h>
#include <ovunicode.h>

#include <string>
#include <vector>

namespace
{
std::string ScriptTextAsUtf8(const wchar_t *text, size_t limit)
{
   char *utf8 = UTF8StringFromWideString(text);
   std::string result = utf8;
   MemFree(utf8);
   if (result.size() > limit)
      result.resize(limit);
   return result;
}

// A list given without parentheses is read as if it had them.
bool ParseAIToolArguments(OVSL_VM *vm, const char *text, std::vector<OVSL_Value *> *values)
{
   if (*text == 0)
      return true;
   wchar_t *wide = WideStringFromUTF8String(text);
   std::wstring list = (wide[0] == L'(') ? std::wstring(wide) : L"(" + std::wstring(wide) + L")";
   MemFree(wide);
   std::vector<wchar_t> buffer(list.begin(), list.end());
   buffer.push_back(0);
   wchar_t *cursor = buffer.data();
   return ParseValueList(vm, &cursor, *values, true);
}

std::string RunAIToolScript(const wchar_t *scriptName, const std::shared_ptr<NetObj> &object, const char *arguments, uint32_t userId)
{
   ScriptVMHandle handle = CreateServerScriptVM(scriptName, object, std::shared_ptr<DCObjectInfo>());
   if (!handle.isValid())
      return "Error: cannot create script VM";
   OVSL_VM *vm = handle.vm;
   vm->setSecurityContext(new OVSL_UserSecurityContext(userId));
   std::vector<OVSL_Value *> values;
   std::string result;
   if (!ParseAIToolArguments(vm, arguments, &values))
      result = "Error: cannot parse argument list";
   else if (!vm->run(static_cast<int>(values.size()), values.data()))
      result = "Script execution failed: " + ScriptTextAsUtf8(vm->getErrorText(), 255);
   else if ((vm->getResult() == nullptr) || vm->getResult()->isNull())
      result = "Script executed successfully but did not provide any output";
   else
      result = ScriptTextAsUtf8(vm->getResult()->getValueAsCString(), SIZE_MAX);
   delete vm;
   return result;
}

[[maybe_unused]] const bool s_aiToolRunnerSet = (SetAIToolScriptRunner(RunAIToolScript), true);
} // namespace
