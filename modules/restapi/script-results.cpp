// Ad-hoc script arguments from the request's "parameters", results in the
// form the client asked for, and what every script a request runs shares.
#include "result-answers.h"
#include "script-results.h"

#include <ovcore-script-objects-security.h>

#include <ovjson.h>
#include <ovsl-array.h>
#include <ovsl-json.h>
#include <ovsl-vm.h>

#include <cstdio>

namespace
{
// The web API's sessions have no number of their own in audit records.
constexpr uint32_t WEB_API_SESSION_ID = 0;

json_t *TextFormOrNull(OVSL_Value *value)
{
   const wchar_t *text = value->getValueAsCString();
   return (text != nullptr) ? json_string_w(text) : json_null();
}

json_t *ElementToJson(OVSL_Value *element)
{
   return element->isHashMap() ? element->toJson(OVSL_JSON_DEPTH) : TextFormOrNull(element);
}

void SetElement(json_t *map, int position, json_t *value)
{
   char key[32];
   snprintf(key, sizeof(key), "element%d", position);
   json_object_set_new(map, key, value);
}
} // namespace

json_t *ScriptResultToJson(OVSL_Value *result, bool resultAsMap)
{
   if (!resultAsMap || result->isHashMap())
      return result->toJson(OVSL_JSON_DEPTH);
   json_t *map = json_object();
   if (!result->isArray())
   {
      SetElement(map, 1, TextFormOrNull(result));
      return map;
   }
   OVSL_Array *array = result->getValueAsArray();
   for (int i = 0; i < array->size(); i++)
      SetElement(map, i + 1, ElementToJson(array->getByPosition(i)));
   return map;
}

std::vector<OVSL_Value *> ScriptArgumentsFromJson(json_t *parameters, OVSL_VM *vm)
{
   std::vector<OVSL_Value *> arguments;
   size_t index;
   json_t *parameter;
   json_array_foreach(parameters, index, parameter)
   {
      if (json_is_real(parameter))
         arguments.push_back(vm->createValue(json_real_value(parameter)));
      else if (json_is_integer(parameter))
         arguments.push_back(vm->createValue(static_cast<int64_t>(json_integer_value(parameter))));
      else if (json_is_string(parameter))
         arguments.push_back(vm->createValue(json_string_value(parameter)));
      else
         arguments.push_back(vm->createValue());
   }
   return arguments;
}

OVSL_SecurityContext *NewRequestSecurityContext(Context *context)
{
   return new OVSL_UserSecurityContext(context->getUserId(), context->getWorkstation(), WEB_API_SESSION_ID);
}

int AnswerScriptFailure(Context *context, const char *reason, json_t *diagnostic, int status)
{
   return AnswerWithDocument(context, json_pack("{ssso}", "reason", reason, "diagnostic", diagnostic), status);
}
