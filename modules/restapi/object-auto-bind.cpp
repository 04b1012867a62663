// The auto-bind filters of an object that binds or unbinds others by
// script: each filter is compiled before the change, so that a script that
// does not compile is refused with the compiler's diagnostic.
#include "object-properties.h"
#include "object-requests.h"
#include "result-answers.h"

#include <ovcore-classes-autobind.h>
#include <ovcore-objects-changes.h>
#include <ovcore-script-env-server.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovsl-compiler.h>
#include <ovsl-vm.h>

#include <memory>

#define DEBUG_TAG L"restapi"

namespace
{
// The answer to the first filter with a source that does not compile, or
// 0 when every one compiles.
int RefuseUncompilableFilter(Context *context, json_t *filters)
{
   size_t index;
   json_t *filter;
   json_array_foreach(filters, index, filter)
   {
      json_t *source = json_object_get(filter, "source");
      if (!json_is_string(source))
         continue;
      OVSL_CompilationDiagnostic diagnostic;
      std::unique_ptr<OVSL_VM> vm(OVSLCompileAndCreateVM(json_string_value(source), new OVSL_ServerEnv(), &diagnostic));
      if (vm != nullptr)
         continue;
      ovlog_debug_tag(DEBUG_TAG, 6, L"H_ObjectAutoBindUpdate: filter %d compilation error (%ls)", static_cast<int>(index),
                      diagnostic.errorText.cstr());
      json_t *answer = json_object();
      json_object_set_new(answer, "error", json_string("Auto-bind filter script compilation failed"));
      json_object_set_new(answer, "filterIndex", json_integer(static_cast<json_int_t>(index)));
      json_object_set_new(answer, "diagnostic", diagnostic.toJson());
      return AnswerWithDocument(context, answer, 400);
   }
   return 0;
}
} // namespace

int H_ObjectAutoBindUpdate(Context *context)
{
   int status;
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, OBJECT_ACCESS_MODIFY, OBJECT_ACCESS_MODIFY, &status);
   if (object == nullptr)
      return status;
   AutoBindTarget *target = GetObjectAsAutoBindTarget(object.get());
   if (target == nullptr)
      return AnswerFormattedReason(context, 400, L"Property group auto-bind does not apply to object class %ls", object->getObjectClassNameW());
   json_t *document = RequireObjectDocument(context, "H_ObjectAutoBindUpdate");
   if (document == nullptr)
      return 400;
   if (context->getQueryParameterAsBoolean("validate", true))
   {
      status = RefuseUncompilableFilter(context, json_object_get(document, "autoBindFilters"));
      if (status != 0)
         return status;
   }

   json_t *oldValue = ObjectAuditJson(*object);
   uint32_t rcc = target->modifyFromJSON(document);
   if (rcc != RCC_SUCCESS)
   {
      json_decref(oldValue);
      ovlog_debug_tag(DEBUG_TAG, 6, L"H_ObjectAutoBindUpdate: modifyFromJSON failed for object %ls [%u] with RCC %u", object->getName(),
                      object->getId(), rcc);
      context->setErrorResponse("Invalid property values in request");
      return 400;
   }
   object->setModified(CHANGE_ALL);
   AuditObjectChange(context, *object, oldValue, L"Modified auto-bind configuration of object %ls [%u]");
   if (!StoreObjectChange(context, object))
      return 503;
   return AnswerWithDocument(context, ChangedObjectJson(*object, context->getUserId()), 200);
}
