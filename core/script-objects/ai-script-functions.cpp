// The script functions of the AI assistant: a one-shot question, the
// registration of a background task and the AI operators as "AIOperator"
// objects. A question and a task both run under the script's own user and
// ask the right to manage AI tasks, so a script cannot reach the assistant
// with more than its user may; read-only scripts reach it not at all.
#include "ovcore-ai-operator-script.h"
#include "ovcore-ai-operators.h"
#include "ovcore-ai-tasks.h"
#include "ovcore-ai.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-script-env-functions.h"
#include "ovcore-script-objects-helpers.h"
#include "ovcore-script-objects-script-functions.h"
#include "ovcore-security-system-rights.h"

#include <ovtypes.h>
#include <ovsl-array.h>
#include <ovsl-errors.h>
#include <ovsl-object.h>
#include <ovsl-vm.h>
#include <ovunicode.h>

#include <memory>

// QueryAIAssistant(prompt[, object]): the answer, or null.
int F_QueryAIAssistant(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 1) || (argc > 2))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   std::shared_ptr<NetObj> object;
   if ((argc == 2) && (MonitoredObjectArgument(argv[1], &object) != OVSL_ERR_SUCCESS))
      return OVSL_ERR_NOT_OBJECT;
   if (!vm->validateAccess(1, SYSTEM_ACCESS_MANAGE_AI_TASKS, nullptr))
      return ReturnScriptValue(result, vm->createValue());

   char *prompt = UTF8StringFromWideString(argv[0]->getValueAsCString());
   char *answer = QueryAIAssistant(prompt, object, nullptr, true, ScriptUserId(vm));
   MemFree(prompt);
   if (answer == nullptr)
      return ReturnScriptValue(result, vm->createValue());
   wchar_t *text = WideStringFromUTF8String(answer);
   MemFree(answer);
   *result = vm->createValue(text);
   MemFree(text);
   return OVSL_ERR_SUCCESS;
}

// RegisterAITask(description, prompt): the new task's identifier, or null when refused.
int F_RegisterAITask(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString() || !argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   if (!vm->validateAccess(1, SYSTEM_ACCESS_MANAGE_AI_TASKS, nullptr))
      return ReturnScriptValue(result, vm->createValue());
   const wchar_t *description = argv[0]->getValueAsCString();
   uint32_t id = RegisterAITask(description, ScriptUserId(vm), argv[1]->getValueAsCString(), 0);
   vm->writeAuditLog(L"AI", true, 0, L"AI task \"%ls\" [%u] registered by script", description, id);
   return ReturnScriptValue(result, vm->createValue(id));
}

int F_GetAIOperator(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   if (!vm->validateAccess(1, SYSTEM_ACCESS_AI_OPERATORS, nullptr))
      return ReturnScriptValue(result, vm->createValue());
   std::shared_ptr<AIOperatorInstance> instance = GetAIOperatorInstance(argv[0]->getValueAsUInt32());
   return ReturnScriptValue(result, (instance != nullptr) ? CreateAIOperatorScriptObject(vm, instance) : vm->createValue());
}

// An empty array, never null, when refused.
int F_GetAIOperators(int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   auto array = new OVSL_Array(vm);
   if (vm->validateAccess(1, SYSTEM_ACCESS_AI_OPERATORS, nullptr))
   {
      for (const std::shared_ptr<AIOperatorInstance> &instance : GetAIOperatorInstances())
         array->append(CreateAIOperatorScriptObject(vm, instance));
   }
   return ReturnScriptValue(result, vm->createValue(array));
}
