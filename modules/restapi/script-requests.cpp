// Ad-hoc scripts for web clients: run for an object by users who may run
// scripts on it, or without one by script managers; the result answers the
// request, or the output is streamed over a WebSocket (see
// script-execution.h); and a streamed run stopped by its owner.
#include "object-requests.h"
#include "result-answers.h"
#include "script-execution.h"
#include "script-results.h"
#include "scripts.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-script-objects-security.h>
#include <ovcore-script-objects-vm.h>
#include <ovcore-security-system-rights.h>

#include <ovjson.h>
#include <ovlog.h>
#include <ovsl-compiler.h>

#define DEBUG_TAG L"restapi.script"

namespace
{
// What the answer tells the client of the time it has to connect.
constexpr int TOKEN_EXPIRES_IN = 30;

// The source of the request's "script"; null, logged, when there is none.
const char *GetScriptSource(json_t *request, const char *handlerName)
{
   const char *source = json_string_value(json_object_get(request, "script"));
   if (source == nullptr)
      ovlog_debug_tag(DEBUG_TAG, 6, L"%hs: missing script source code", handlerName);
   return source;
}

void AuditExecution(Context *context, const std::shared_ptr<NetObj> &object, const String &source)
{
   if (object != nullptr)
      context->writeAuditLogWithValues(L"OBJECTS", true, object->getId(), nullptr, source.cstr(), 'T',
                                       L"Executed ad-hoc script for object %ls [%u]", object->getName(), object->getId());
   else
      context->writeAuditLogWithValues(L"SYSCFG", true, 0, nullptr, source.cstr(), 'T', L"Executed ad-hoc script without object context");
}

int RunSynchronously(Context *context, OVSL_VM *vm, std::vector<OVSL_Value *> arguments, bool resultAsMap)
{
   int status;
   if (vm->run(static_cast<int>(arguments.size()), arguments.data()))
      status = AnswerWithDocument(context, json_pack("{so}", "result", ScriptResultToJson(vm->getResult(), resultAsMap)), 200);
   else
      status = AnswerScriptFailure(context, "Script execution failed", vm->getErrorJson(), 500);
   delete vm;
   return status;
}

int StartStreaming(Context *context, const std::shared_ptr<ScriptExecution> &execution, OVSL_VM *vm,
                   std::vector<OVSL_Value *> arguments, const std::shared_ptr<NetObj> &object)
{
   uuid token = execution->start(vm, std::move(arguments));
   if (token.isNull())
   {
      context->setErrorResponse("Internal error");
      return 500;
   }
   ovlog_debug_tag(DEBUG_TAG, 4, L"Script execution %u for object %ls [%u] created by user %ls [%u] (WebSocket pending)", execution->getId(),
                   (object != nullptr) ? object->getName() : L"(none)", (object != nullptr) ? object->getId() : 0, context->getLoginName(),
                   context->getUserId());
   char text[64];
   token.toStringA(text);
   json_t *answer = json_object();
   json_object_set_new(answer, "executionId", json_integer(execution->getId()));
   json_object_set_new(answer, "token", json_string(text));
   json_object_set_new(answer, "expiresIn", json_integer(TOKEN_EXPIRES_IN));
   json_object_set_new(answer, "wsUrl", json_string((std::string("/v1/script-executions/output/") + text).c_str()));
   return AnswerWithDocument(context, answer, 202);
}

// Compiles and runs the source for the object (or none), or starts its
// streamed run.
int ExecuteScript(Context *context, json_t *request, const char *sourceUtf8, const std::shared_ptr<NetObj> &object)
{
   bool resultAsMap = json_boolean_or(json_object_get(request, "resultAsMap"), false);
   bool streaming = json_boolean_or(json_object_get(request, "stream"), false);
   std::shared_ptr<ScriptExecution> execution = streaming ? std::make_shared<ScriptExecution>(context->getUserId(), resultAsMap) : nullptr;
   OVSL_Environment *env = streaming ? new OVSL_ScriptExecutionEnv(execution.get()) : new OVSL_ServerEnv(false);

   OVSL_CompilationDiagnostic diagnostic;
   OVSL_VM *vm = OVSLCompileAndCreateVM(sourceUtf8, env, &diagnostic);
   if (vm == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"ExecuteScript: script compilation error (%ls)", diagnostic.errorText.cstr());
      return AnswerScriptFailure(context, "Script compilation failed", diagnostic.toJson(), 400);
   }
   SetupServerScriptVM(vm, object, nullptr);
   if (streaming)
      vm->setSecurityContext(new OVSL_UserSecurityContext(context->getUserId()));
   else
      vm->setSecurityContext(NewRequestSecurityContext(context));
   AuditExecution(context, object, String(sourceUtf8));

   std::vector<OVSL_Value *> arguments = ScriptArgumentsFromJson(json_object_get(request, "parameters"), vm);
   return streaming ? StartStreaming(context, execution, vm, std::move(arguments), object)
                    : RunSynchronously(context, vm, std::move(arguments), resultAsMap);
}
} // namespace

int H_ObjectExecuteScript(Context *context)
{
   int status;
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, 0, 0, &status);
   if (object == nullptr)
      return status;
   json_t *request = RequireRequestDocument(context, "H_ObjectExecuteScript");
   if (request == nullptr)
      return 400;
   const char *source = GetScriptSource(request, "H_ObjectExecuteScript");
   if (source == nullptr)
      return 400;
   if (!object->checkAccessRights(context->getUserId(), OBJECT_ACCESS_EXECUTE_SCRIPT))
   {
      context->writeAuditLogWithValues(L"OBJECTS", false, object->getId(), nullptr, String(source).cstr(), 'T',
                                       L"Access denied on ad-hoc script execution for object %ls [%u]", object->getName(), object->getId());
      return 403;
   }
   return ExecuteScript(context, request, source, object);
}

int H_ExecuteScript(Context *context)
{
   json_t *request = RequireRequestDocument(context, "H_ExecuteScript");
   if (request == nullptr)
      return 400;
   const char *source = GetScriptSource(request, "H_ExecuteScript");
   if (source == nullptr)
      return 400;
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_MANAGE_SCRIPTS))
   {
      context->writeAuditLogWithValues(L"SYSCFG", false, 0, nullptr, String(source).cstr(), 'T',
                                       L"Access denied on ad-hoc script execution without object context");
      return 403;
   }
   return ExecuteScript(context, request, source, nullptr);
}

int H_ScriptExecutionStop(Context *context)
{
   uint32_t id = context->getPlaceholderValueAsUInt32(L"execution-id", 0);
   if (id == 0)
      return 400;
   std::shared_ptr<ScriptExecution> execution = FindScriptExecution(id);
   if (execution == nullptr)
      return 404;
   // Only the owner: a run's output and its end are the owner's business.
   if (execution->getUserId() != context->getUserId())
      return 403;
   ovlog_debug_tag(DEBUG_TAG, 4, L"Script execution %u: stop requested by user %ls [%u]", id, context->getLoginName(), context->getUserId());
   execution->stop();
   return 204;
}
