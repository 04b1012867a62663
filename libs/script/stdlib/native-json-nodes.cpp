// What crosses between script values and the nodes of the JSON classes:
// shallow reads, stored values and member names.
#include "native-json.h"
#include <ovsl-json.h>
#include <ovsl-vm.h>
#include <jansson.h>
#include <ovunicode.h>

OVSL_Value *OVSLJsonShallowValue(json_t *json, OVSL_VM *vm)
{
   if (json == nullptr)
      return vm->createValue();
   switch (json_typeof(json))
   {
   case JSON_OBJECT:
      return vm->createObjectValue(&g_ovslJsonObjectClass, json_incref(json));
   case JSON_ARRAY:
      return vm->createObjectValue(&g_ovslJsonArrayClass, json_incref(json));
   case JSON_STRING:
      return vm->createValue(json_string_value(json));
   case JSON_INTEGER:
      return vm->createValue(static_cast<int64_t>(json_integer_value(json)));
   case JSON_REAL:
      return vm->createValue(json_real_value(json));
   case JSON_TRUE:
      return vm->createValue(true);
   case JSON_FALSE:
      return vm->createValue(false);
   default:
      return vm->createValue();
   }
}

void JsonMemberName(OVSL_Value *value, char (&name)[JSON_MEMBER_NAME_SIZE])
{
   wchar_to_utf8(value->getValueAsCString(), -1, name, JSON_MEMBER_NAME_SIZE);
}

int JsonConvertibleCheck(const OVSL_Value *value)
{
   return value->fitsJsonDepth(OVSL_JSON_DEPTH) ? OVSL_ERR_SUCCESS : OVSL_ERR_JSON_TOO_DEEP;
}

// A JsonObject or JsonArray object converts to its own node, so the plain
// conversion already shares it.
json_t *JsonStoredNode(OVSL_Value *value)
{
   return value->toJson(OVSL_JSON_DEPTH);
}

json_t *JsonBooleanNode(OVSL_Value *value)
{
   return json_boolean(value->isTrue());
}

json_t *JsonStringNode(OVSL_Value *value)
{
   return json_string(value->getValueAsMBString());
}

json_t *JsonNullNode(OVSL_Value *value)
{
   return json_null();
}

OVSL_Value *JsonSerializedValue(json_t *json, OVSL_VM *vm)
{
   if (!JsonNestsWithin(json, JSON_PARSER_MAX_DEPTH))
      return vm->createValue("");
   char *text = json_dumps(json, JSON_INDENT(3));
   OVSL_Value *value = vm->createValue(text);
   free(text);
   return value;
}
