// The script of a dashboard element run for a web client, with a context
// object the user reads or sees through the element, and its result shaped
// as the client's numbered list.
#include "object-operations.h"
#include "object-requests.h"
#include "result-answers.h"
#include "script-results.h"

#include <ovcore-classes-dashboard.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects-vm.h>

#include <ovlog.h>
#include <ovsl-array.h>
#include <ovsl-compiler.h>
#include <ovsl-hashmap.h>
#include <ovsl-json.h>
#include <ovsl-vm.h>

#include <climits>

#define DEBUG_TAG L"restapi"

namespace
{
// Negative when the member is absent or no index.
int64_t ReadElementIndex(json_t *request)
{
   // Absence is tested on the member itself, because 0 is a valid index and could not stand for a
   // missing one.
   json_t *value = json_object_get(request, "elementIndex");
   if (value == nullptr)
      return -1;
   // Booleans count as indexes too: false is element 0 and true is element 1.
   if (json_is_boolean(value))
      return json_is_true(value) ? 1 : 0;
   if (!json_is_integer(value) && !json_is_string(value))
      return -1;
   // The cast keeps the value within 32 bits, so the handler can narrow the int64_t to int32_t
   // later without loss. A negative number passes through and is refused there like an absent one.
   return static_cast<int32_t>(GetJsonInteger(request, "elementIndex"));
}

// A value with no text form becomes JSON null, which keeps its number in the list instead of
// leaving a gap.
json_t *TextValueOrNull(OVSL_Value *value)
{
   const wchar_t *text = value->getValueAsCString();
   return (text != nullptr) ? json_string_w(text) : json_null();
}

// Used for hash maps inside an array: each becomes a string holding JSON, so every member of the
// numbered list is either text or null. The caller gets a new reference.
json_t *HashMapAsJsonText(OVSL_Value *value)
{
   json_t *json = value->toJson(OVSL_JSON_DEPTH);
   char *text = json_dumps(json, JSON_ENCODE_ANY);
   json_decref(json);
   // json_dumps gives null on failure, and json_string would then give null as well; the empty
   // string keeps the member present.
   json_t *result = json_string((text != nullptr) ? text : "");
   free(text);
   return result;
}

// A hash map at the top keeps its own keys as the answer's members. Anything else becomes an
// object keyed from "1": the array ["a", "b"] gives {"1": "a", "2": "b"}, a single value gives
// only "1", and an empty array gives an empty object.
json_t *DashboardScriptResultToJson(OVSL_Value *result)
{
   if (result->isHashMap())
      return result->toJson(OVSL_JSON_DEPTH);
   json_t *json = json_object();
   if (!result->isArray())
   {
      json_object_set_new(json, "1", TextValueOrNull(result));
      return json;
   }
   OVSL_Array *array = result->getValueAsArray();
   for (int i = 0; i < array->size(); i++)
   {
      OVSL_Value *element = array->getByPosition(i);
      char key[16];
      // Keys start at 1 while array positions start at 0, so position 0 is stored as "1".
      snprintf(key, sizeof(key), "%d", i + 1);
      json_object_set_new(json, key, element->isHashMap() ? HashMapAsJsonText(element) : TextValueOrNull(element));
   }
   return json;
}

// Refusals name what the user lacked: the dashboard or the context object.
bool MayRunForContext(Context *context, DashboardBase &dashboard, int32_t elementIndex, NetObj &contextObject)
{
   uint32_t userId = context->getUserId();
   bool readsDashboard = dashboard.checkAccessRights(userId, OBJECT_ACCESS_READ);
   // Reading the dashboard is required in both cases. The context object then needs either plain
   // read access, or delegated read access together with the dashboard confirming it as the
   // context object of this very element; delegated access alone is not enough.
   if (readsDashboard && (contextObject.checkAccessRights(userId, OBJECT_ACCESS_READ) ||
                          (contextObject.checkAccessRights(userId, OBJECT_ACCESS_DELEGATED_READ) &&
                           dashboard.isElementContextObject(elementIndex, contextObject.getId()))))
      return true;
   // When both rights are missing, the dashboard is the one named, in the audit log and in the
   // answer.
   if (!readsDashboard)
   {
      context->writeAuditLog(L"OBJECTS", false, dashboard.getId(), L"Access denied on dashboard script execution for dashboard %ls [%u]",
                             dashboard.getName(), dashboard.getId());
      context->setErrorResponse("Access denied on dashboard");
   }
   else
   {
      context->writeAuditLog(L"OBJECTS", false, contextObject.getId(),
                             L"Access denied on dashboard script execution for context object %ls [%u]", contextObject.getName(),
                             contextObject.getId());
      context->setErrorResponse("Access denied on context object");
   }
   return false;
}

// Compiles, audits and runs the script, then answers. A script that does not compile is answered
// with 400 and the diagnostic, one that fails while running with 500 and the machine's error, and
// neither reaches the result conversion.
int RunElementScript(Context *context, DashboardBase &dashboard, int32_t elementIndex, const std::shared_ptr<NetObj> &contextObject,
                     const String &script)
{
   OVSL_CompilationDiagnostic diagnostic;
   OVSL_VM *vm = OVSLCompileAndCreateVM(script.cstr(), new OVSL_ServerEnv(), &diagnostic);
   if (vm == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"H_ObjectExecuteDashboardScript: script compilation error (%ls)", diagnostic.errorText.cstr());
      return AnswerScriptFailure(context, "Script compilation failed", diagnostic.toJson(), 400);
   }
   SetupServerScriptVM(vm, contextObject, nullptr);
   // Set before run(), so the script executes under the context made from this request and not
   // without one.
   vm->setSecurityContext(NewRequestSecurityContext(context));
   // Written before the run, so a script that later fails is still on record with its full source.
   context->writeAuditLogWithValues(L"OBJECTS", true, contextObject->getId(), nullptr, script.cstr(), 'T',
                                    L"Executed %ls [%u] dashboard element %d script for object %ls [%u]", dashboard.getName(),
                                    dashboard.getId(), elementIndex, contextObject->getName(), contextObject->getId());
   int status;
   // The "o" format hands the result's reference to the packed object, so it needs no release
   // here.
   if (vm->run())
      status = AnswerWithDocument(context, json_pack("{so}", "result", DashboardScriptResultToJson(vm->getResult())), 200);
   else
      status = AnswerScriptFailure(context, "Script execution failed", vm->getErrorJson(), 500);
   // Deleted only after the answer is built, since both the result and the error are read from the
   // machine.
   delete vm;
   return status;
}
} // namespace

// Checks run from cheap to costly: the document, the element index, the two objects, the user's
// rights, and last the script itself. The script is fetched only after the rights check, so a
// refused user does not learn whether the element has one.
int H_ObjectExecuteDashboardScript(Context *context)
{
   json_t *request = RequireRequestDocument(context, "H_ObjectExecuteDashboardScript");
   if (request == nullptr)
      return 400;
   uint32_t dashboardId = context->getPlaceholderValueAsUInt32(L"object-id", 0);
   uint32_t contextObjectId = static_cast<uint32_t>(GetJsonInteger(request, "objectId"));
   // An objectId that reads as 0 selects the dashboard itself, whose id comes from the URL
   // placeholder.
   if (contextObjectId == 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"H_ObjectExecuteDashboardScript: using dashboard object as context object");
      contextObjectId = dashboardId;
   }
   int64_t elementIndex = ReadElementIndex(request);
   if (elementIndex < 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"H_ObjectExecuteDashboardScript: missing or invalid elementIndex");
      context->setErrorResponse("Missing or invalid elementIndex");
      return 400;
   }

   int status;
   // This lookup and the one for the context object pass 0 for the rights; access is decided in
   // MayRunForContext, which needs both objects at hand.
   std::shared_ptr<NetObj> dashboard = GetObjectById(context, dashboardId, 0, 0, &status);
   // The status set by the lookup is not used: an unknown id and an object of another class get
   // the same 404. The class test is also what makes the downcast to DashboardBase below valid.
   if ((dashboard == nullptr) ||
       ((dashboard->getObjectClass() != OBJECT_DASHBOARD) && (dashboard->getObjectClass() != OBJECT_DASHBOARDTEMPLATE)))
   {
      context->setErrorResponse("Object not found or is not a dashboard");
      return 404;
   }
   // A missing context object is answered with 400, unlike the 404 for the dashboard, so a client
   // can tell the body's id from the URL's.
   std::shared_ptr<NetObj> contextObject = GetObjectById(context, contextObjectId, 0, 0, &status);
   if (contextObject == nullptr)
   {
      context->setErrorResponse("Context object not found");
      return 400;
   }
   auto &board = static_cast<DashboardBase &>(*dashboard);
   int32_t index = static_cast<int32_t>(elementIndex);
   if (!MayRunForContext(context, board, index, *contextObject))
      return 403;
   String script = board.getElementScript(index);
   if (script.isEmpty())
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"H_ObjectExecuteDashboardScript: empty script at element index %d", index);
      context->setErrorResponse("Script is empty or element is not a scripted element");
      return 400;
   }
   return RunElementScript(context, board, index, contextObject, script);
}
