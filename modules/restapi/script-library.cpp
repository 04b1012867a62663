// The server's script library for those who manage scripts: the list, one
// script with its source, creating, replacing, renaming and deleting one,
// and compiling a source without storing it, which anyone may do.
#include "request-texts.h"
#include "result-answers.h"
#include "scripts.h"

#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>
#include <ovcore-security-system-rights.h>

#include <ovjson.h>
#include <ovrcc.h>
#include <ovsl-compiler.h>
#include <ovsl-library.h>
#include <ovsl-program.h>

#include <cwchar>

namespace
{
// Names are taken as far as the client protocol's name field holds them.
constexpr size_t MAX_REQUEST_NAME_LENGTH = 255;

enum LibraryOperation : uint32_t
{
   STORE = 0x1,
   RENAME = 0x2,
   DELETE = 0x4
};

const ResultAnswer LIBRARY_ANSWERS[] = {
   {RCC_INVALID_SCRIPT_NAME, STORE | RENAME, 400, "Invalid script name"},
   {RCC_INVALID_SCRIPT_ID, DELETE, 404, nullptr},
};

bool MayManageScripts(Context *context)
{
   return context->checkSystemAccessRights(SYSTEM_ACCESS_MANAGE_SCRIPTS);
}

// The ":script-id" of a user who may manage scripts; else 0 with the status
// to answer without body.
uint32_t GetScriptIdFromRequest(Context *context, int *status)
{
   if (!MayManageScripts(context))
   {
      *status = 403;
      return 0;
   }
   uint32_t id = context->getPlaceholderValueAsUInt32(L"script-id", 0);
   if (id == 0)
      *status = 400;
   return id;
}

// Both fields of a create or replace request; false with the error body set.
bool ReadScriptFields(Context *context, json_t *request, String *name, const char **code)
{
   json_t *nameField = json_object_get(request, "name");
   json_t *codeField = json_object_get(request, "code");
   if (!json_is_string(nameField) || !json_is_string(codeField))
   {
      context->setErrorResponse("Missing or invalid name and/or code fields");
      return false;
   }
   *name = GetJsonText(request, "name", String(), MAX_REQUEST_NAME_LENGTH);
   *code = json_string_value(codeField);
   return true;
}

// Stores the source under the name, with the record of what it did.
uint32_t StoreScript(Context *context, const String &name, const char *code, uint32_t *id)
{
   ScriptUpdate update;
   uint32_t rcc = UpdateScript(name.cstr(), code, &update);
   if (rcc != RCC_SUCCESS)
      return rcc;
   String newSource(code);
   context->writeAuditLogWithValues(L"SYSCFG", true, 0, update.oldSource.cstrOrNull(), newSource.cstr(), 'T', L"Library script %ls [%u] %ls",
                                    name.cstr(), update.id, update.created ? L"created" : L"modified");
   *id = update.id;
   return RCC_SUCCESS;
}

int AnswerScriptId(Context *context, uint32_t id, int status)
{
   return AnswerWithDocument(context, json_pack("{sI}", "id", static_cast<json_int_t>(id)), status);
}

// The list's form of a script; details add the source.
json_t *ScriptSummary(const OVSL_LibraryScript *script)
{
   json_t *summary = json_object();
   json_object_set_new(summary, "id", json_integer(script->getId()));
   json_object_set_new(summary, "name", json_string_w(script->getName()));
   return summary;
}

json_t *CompilationProblem(int32_t lineNumber, const String &message)
{
   json_t *problem = json_object();
   json_object_set_new(problem, "lineNumber", json_integer(lineNumber));
   json_object_set_new(problem, "message", json_string_w(message.isEmpty() ? nullptr : message.cstr()));
   return problem;
}
} // namespace

int H_ScriptLibrary(Context *context)
{
   if (!MayManageScripts(context))
      return 403;
   json_t *scripts = json_array();
   OVSL_Library *library = GetServerScriptLibrary();
   library->lock();
   library->forEach([scripts](const OVSL_LibraryScript *script) { json_array_append_new(scripts, ScriptSummary(script)); });
   library->unlock();
   return AnswerWithDocument(context, scripts, 200);
}

int H_LibraryScriptDetails(Context *context)
{
   int status;
   uint32_t id = GetScriptIdFromRequest(context, &status);
   if (id == 0)
      return status;
   json_t *answer = nullptr;
   OVSL_Library *library = GetServerScriptLibrary();
   library->lock();
   const OVSL_LibraryScript *script = library->findScript(id);
   if (script != nullptr)
   {
      answer = ScriptSummary(script);
      json_object_set_new(answer, "code", json_string_w(script->getSourceCode()));
   }
   library->unlock();
   return (answer != nullptr) ? AnswerWithDocument(context, answer, 200) : 404;
}

int H_LibraryScriptCreate(Context *context)
{
   if (!MayManageScripts(context))
      return 403;
   json_t *request = RequireRequestDocument(context, "H_LibraryScriptCreate");
   if (request == nullptr)
      return 400;
   String name;
   const char *code;
   if (!ReadScriptFields(context, request, &name, &code))
      return 400;
   uint32_t id;
   uint32_t rcc = StoreScript(context, name, code, &id);
   return (rcc == RCC_SUCCESS) ? AnswerScriptId(context, id, 201) : AnswerResult(context, LIBRARY_ANSWERS, STORE, rcc);
}

int H_LibraryScriptUpdate(Context *context)
{
   int status;
   uint32_t id = GetScriptIdFromRequest(context, &status);
   if (id == 0)
      return status;
   if (!IsValidScriptId(id))
      return 404;
   json_t *request = RequireRequestDocument(context, "H_LibraryScriptUpdate");
   if (request == nullptr)
      return 400;
   String name;
   const char *code;
   if (!ReadScriptFields(context, request, &name, &code))
      return 400;

   wchar_t storedName[MAX_REQUEST_NAME_LENGTH + 1];
   if (!GetScriptName(id, storedName, MAX_REQUEST_NAME_LENGTH + 1))
      return 404;
   if (wcscmp(storedName, name.cstr()) != 0)
   {
      uint32_t rcc = RenameScript(id, name.cstr());
      if (rcc != RCC_SUCCESS)
         return AnswerResult(context, LIBRARY_ANSWERS, RENAME, rcc);
      context->writeAuditLog(L"SYSCFG", true, 0, L"Library script with ID %u renamed from %ls to %ls", id, storedName, name.cstr());
   }
   uint32_t storedId;
   uint32_t rcc = StoreScript(context, name, code, &storedId);
   if (rcc != RCC_SUCCESS)
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   return AnswerScriptId(context, storedId, 200);
}

int H_LibraryScriptDelete(Context *context)
{
   int status;
   uint32_t id = GetScriptIdFromRequest(context, &status);
   if (id == 0)
      return status;
   wchar_t name[MAX_REQUEST_NAME_LENGTH + 1];
   if (!GetScriptName(id, name, MAX_REQUEST_NAME_LENGTH + 1))
      return 404;
   uint32_t rcc = DeleteScript(id);
   if (rcc != RCC_SUCCESS)
      return AnswerResult(context, LIBRARY_ANSWERS, DELETE, rcc);
   context->writeAuditLog(L"SYSCFG", true, 0, L"Library script %ls [%u] deleted", name, id);
   return 204;
}

int H_ScriptCompile(Context *context)
{
   json_t *request = RequireRequestDocument(context, "H_ScriptCompile");
   if (request == nullptr)
      return 400;
   const char *code = json_string_value(json_object_get(request, "code"));
   if (code == nullptr)
   {
      context->setErrorResponse("Missing or invalid code field");
      return 400;
   }
   OVSL_ServerEnv env(false);
   OVSL_CompilationDiagnostic diagnostic;
   OVSL_Program *program = OVSLCompile(code, &env, &diagnostic);
   bool success = (program != nullptr);
   delete program;

   json_t *answer = json_object();
   json_object_set_new(answer, "success", json_boolean(success));
   if (!success)
      json_object_set_new(answer, "error", CompilationProblem(diagnostic.errorLineNumber, diagnostic.errorText));
   json_t *warnings = json_array();
   for (int i = 0; i < diagnostic.warnings.size(); i++)
   {
      const OVSL_CompilationWarning *warning = diagnostic.warnings.get(i);
      json_array_append_new(warnings, CompilationProblem(warning->lineNumber, warning->message));
   }
   json_object_set_new(answer, "warnings", warnings);
   return AnswerWithDocument(context, answer, 200);
}
