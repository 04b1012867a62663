// The JSON constructors and JsonParse: script values and JSON text become
// JsonObject and JsonArray objects.
#include "native-json.h"
#include <ovsl-errors.h>
#include <ovsl-json.h>
#include <ovsl-vm.h>
#include <jansson.h>
#include <ovlog.h>
#include <ovunicode.h>

// Builds script objects that hold jansson nodes, from script values or from text. Both
// constructors start an empty node when the argument is missing or null, and otherwise check the
// nesting depth before converting. JsonParse wraps the parsed root in a value; on malformed text
// it still returns success, with a null result, and leaves the position and message in three
// global variables.
#define DEBUG_TAG L"ovsl"

int F_new_JsonObject(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc > 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   json_t *json;
   if (argc == 0 || argv[0]->isNull())
      json = json_object();
   else if (argv[0]->isHashMap() || argv[0]->isObject())
   {
      // Runs before toJson, so an argument nested too deep is refused while there is no node yet
      // to release.
      int rc = JsonConvertibleCheck(argv[0]);
      if (rc != OVSL_ERR_SUCCESS)
         return rc;
      json = argv[0]->toJson(OVSL_JSON_DEPTH);
   }
   else
      return OVSL_ERR_NOT_HASHMAP;
   *result = vm->createObjectValue(&g_ovslJsonObjectClass, json);
   return OVSL_ERR_SUCCESS;
}

int F_new_JsonArray(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc > 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   json_t *json;
   if (argc == 0 || argv[0]->isNull())
      json = json_array();
   else if (argv[0]->isArray())
   {
      int rc = JsonConvertibleCheck(argv[0]);
      if (rc != OVSL_ERR_SUCCESS)
         return rc;
      json = argv[0]->toJson(OVSL_JSON_DEPTH);
   }
   else
      return OVSL_ERR_NOT_ARRAY;
   *result = vm->createObjectValue(&g_ovslJsonArrayClass, json);
   return OVSL_ERR_SUCCESS;
}

// The variables stay set after a later successful parse: scripts test the
// result for null first.
static void ReportParseError(const json_error_t &error, OVSL_VM *vm)
{
   wchar_t *message = WideStringFromUTF8String(error.text);
   ovlog_debug_tag(DEBUG_TAG, 5, L"JsonParse: JSON parsing error at line %d, column %d (%ls)", error.line, error.column, message);
   vm->setGlobalVariable(OVSL_Identifier("$jsonErrorLine"), vm->createValue(static_cast<int32_t>(error.line)));
   vm->setGlobalVariable(OVSL_Identifier("$jsonErrorColumn"), vm->createValue(static_cast<int32_t>(error.column)));
   vm->setGlobalVariable(OVSL_Identifier("$jsonErrorMessage"), vm->createValue(message));
   MemFree(message);
}

int F_JsonParse(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 1 || argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   // With a true second argument integers are read as reals, so 5 becomes 5.0. JSON_DECODE_ANY is
   // not passed, so a bare 5 as the whole text is a parse error.
   size_t flags = (argc > 1 && argv[1]->isTrue()) ? JSON_DECODE_INT_AS_REAL : 0;
   json_error_t error;
   json_t *json = json_loads(argv[0]->getValueAsMBString(), flags, &error);
   if (json == nullptr)
   {
      ReportParseError(error, vm);
      *result = vm->createValue();
      return OVSL_ERR_SUCCESS;
   }
   *result = OVSLJsonShallowValue(json, vm);
   // The shallow value took its own reference to the root, so the count drops from 2 to 1 and the
   // script object keeps the node; without this call it would never be freed.
   json_decref(json);
   return OVSL_ERR_SUCCESS;
}
