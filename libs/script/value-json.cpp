// The JSON form of values; the depth limit bounds the nesting written.
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include "ovsl-object.h"
#include "ovsl-value.h"
#include <jansson.h>
#include <ovunicode.h>

static json_t *ArrayToJson(const OVSL_Array *array, int depth)
{
   json_t *json = json_array();
   if (depth < 1)
      return json;
   for (int i = 0; i < array->size(); i++)
      json_array_append_new(json, array->getByPosition(i)->toJson(depth - 1));
   return json;
}

static json_t *HashMapToJson(const OVSL_HashMap *hashMap, int depth)
{
   json_t *json = json_object();
   if (depth < 1)
      return json;
   struct Target
   {
      json_t *json;
      int depth;
   } target{json, depth - 1};
   hashMap->forEach(
       [](const wchar_t *key, OVSL_Value *value, void *context)
       {
          auto target = static_cast<Target *>(context);
          char *utf8Key = UTF8StringFromWideString(key);
          json_object_set_new(target->json, utf8Key, value->toJson(target->depth));
          MemFree(utf8Key);
          return EnumerationCallbackResult::CONTINUE;
       },
       &target);
   return json;
}

json_t *OVSL_Value::toJson(int depth)
{
   switch (m_type)
   {
   case OVSL_VALUE_STRING:
      return json_string(getValueAsMBString());
   case OVSL_VALUE_BOOLEAN:
      return json_boolean(m_value.int32 != 0);
   case OVSL_VALUE_REAL:
      return json_real(m_value.real);
   case OVSL_VALUE_INT32:
      return json_integer(m_value.int32);
   case OVSL_VALUE_UINT32:
      return json_integer(m_value.uint32);
   case OVSL_VALUE_INT64:
   case OVSL_VALUE_UINT64:
      return json_integer(m_value.int64);
   case OVSL_VALUE_ARRAY:
      return ArrayToJson(m_value.arrayHandle->object, depth);
   case OVSL_VALUE_HASHMAP:
      return HashMapToJson(m_value.hashMapHandle->object, depth);
   case OVSL_VALUE_OBJECT:
      return m_value.object->getClass()->toJson(m_value.object, depth);
   default:
      return json_null();
   }
}
