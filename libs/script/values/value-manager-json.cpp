// Script values from JSON nodes; the depth limit bounds the nesting read.
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include "ovsl-value.h"
#include <jansson.h>
#include <ovunicode.h>

// Keys longer than this many characters, terminator included, are cut.
#define JSON_KEY_BUFFER_SIZE 1024

// Turns a JSON tree into script values, with createValueFromJson choosing by node type and the two
// container readers calling it back for each child with depth reduced by one. A container reached
// at depth 0 becomes an empty one of the same kind. The nodes are only read and no reference to
// them is released, so the tree stays the caller's.
static OVSL_Value *HashMapFromJson(OVSL_ValueManager *vm, json_t *json, int depth)
{
   auto hashMap = new OVSL_HashMap(vm);
   if (depth > 0)
   {
      const char *key;
      json_t *member;
      json_object_foreach(json, key, member)
      {
         wchar_t wideKey[JSON_KEY_BUFFER_SIZE];
         utf8_to_wchar(key, -1, wideKey, JSON_KEY_BUFFER_SIZE);
         hashMap->set(wideKey, vm->createValueFromJson(member, depth - 1));
      }
   }
   return vm->createValue(hashMap);
}

static OVSL_Value *ArrayFromJson(OVSL_ValueManager *vm, json_t *json, int depth)
{
   auto array = new OVSL_Array(vm);
   if (depth > 0)
   {
      size_t index;
      json_t *element;
      json_array_foreach(json, index, element)
      {
         array->set(static_cast<int>(index), vm->createValueFromJson(element, depth - 1));
      }
   }
   return vm->createValue(array);
}

OVSL_Value *OVSL_ValueManager::createValueFromJson(json_t *json, int depth)
{
   // A missing node gives the same value as JSON null, so callers may pass a failed lookup
   // straight in.
   if (json == nullptr)
      return createValue();
   switch (json_typeof(json))
   {
   case JSON_OBJECT:
      return HashMapFromJson(this, json, depth);
   case JSON_ARRAY:
      return ArrayFromJson(this, json, depth);
   case JSON_STRING:
      return createValue(json_string_value(json));
   case JSON_INTEGER:
      // The cast names the int64 overload, whatever integer type jansson was built with.
      return createValue(static_cast<int64_t>(json_integer_value(json)));
   case JSON_REAL:
      return createValue(json_real_value(json));
   case JSON_TRUE:
      return createValue(true);
   case JSON_FALSE:
      return createValue(false);
   default:
      return createValue();
   }
}
