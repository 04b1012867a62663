// The JSON form of values; the depth limit bounds the nesting written.
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include "ovsl-object.h"
#include "ovsl-value.h"
#include <jansson.h>
#include <ovunicode.h>
#include <cmath>

// Keys longer than this many UTF-8 bytes are cut at a character boundary.
#define JSON_KEY_BUFFER_SIZE 1024

// Builds a jansson tree from a value, with toJson and the container writers calling each other and
// passing a depth that drops by one per level. A container reached with depth below 1 is written
// empty, so [[1]] at depth 1 becomes [[]]. fitsJsonDepth walks containers by the same count and
// tells beforehand whether that would lose elements: false for [[1]] at depth 1, true at depth 2.
// Array elements are written by position, so elements at indexes 10 and 20 become neighbours and
// their indexes are not kept.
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
   // The callback captures nothing and gets its state through the context pointer, so the node and
   // the depth for the members travel in this struct.
   struct Target
   {
      json_t *json;
      int depth;
   } target{json, depth - 1};
   hashMap->forEach(
       [](const wchar_t *key, OVSL_Value *value, void *context)
       {
          auto target = static_cast<Target *>(context);
          char utf8Key[JSON_KEY_BUFFER_SIZE];
          wchar_to_utf8(key, -1, utf8Key, JSON_KEY_BUFFER_SIZE);
          // The _new call takes over the reference to the member's node, so nothing is released
          // here.
          json_object_set_new(target->json, utf8Key, value->toJson(target->depth));
          return EnumerationCallbackResult::CONTINUE;
       },
       &target);
   return json;
}

static bool ArrayFitsJsonDepth(const OVSL_Array *array, int depth)
{
   if (depth < 1)
      return array->size() == 0;
   for (int i = 0; i < array->size(); i++)
   {
      if (!array->getByPosition(i)->fitsJsonDepth(depth - 1))
         return false;
   }
   return true;
}

static bool HashMapFitsJsonDepth(const OVSL_HashMap *hashMap, int depth)
{
   if (depth < 1)
      return hashMap->size() == 0;
   struct Check
   {
      int depth;
      bool fits;
   } check{depth - 1, true};
   hashMap->forEach(
       [](const wchar_t *key, OVSL_Value *value, void *context)
       {
          auto check = static_cast<Check *>(context);
          // The result is overwritten for each entry. Stopping at the first false is what keeps a
          // later entry from turning it back to true; an empty map leaves the initial true.
          check->fits = value->fitsJsonDepth(check->depth);
          return check->fits ? EnumerationCallbackResult::CONTINUE : EnumerationCallbackResult::STOP;
       },
       &check);
   return check.fits;
}

bool OVSL_Value::fitsJsonDepth(int depth) const
{
   switch (m_type)
   {
   case OVSL_VALUE_ARRAY:
      return ArrayFitsJsonDepth(m_value.arrayHandle->object, depth);
   case OVSL_VALUE_HASHMAP:
      return HashMapFitsJsonDepth(m_value.hashMapHandle->object, depth);
   default:
      return true;
   }
}

// JSON has no infinity and no NaN; jansson makes no node for them at all,
// which would drop an array element or a member.
static json_t *RealToJson(double value)
{
   return std::isfinite(value) ? json_real(value) : json_null();
}

// A class that returns no node is written as JSON null, since jansson would refuse a null pointer
// and the element or member would be missing.
static json_t *ObjectToJson(OVSL_Object *object, int depth)
{
   json_t *json = object->getClass()->toJson(object, depth);
   return (json != nullptr) ? json : json_null();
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
      return RealToJson(m_value.real);
   case OVSL_VALUE_INT32:
      return json_integer(m_value.int32);
   case OVSL_VALUE_UINT32:
      return json_integer(m_value.uint32);
   case OVSL_VALUE_INT64:
   case OVSL_VALUE_UINT64:
      // JSON integers are signed 64-bit: a uint64 keeps its bits.
      return json_integer(m_value.int64);
   case OVSL_VALUE_ARRAY:
      return ArrayToJson(m_value.arrayHandle->object, depth);
   case OVSL_VALUE_HASHMAP:
      return HashMapToJson(m_value.hashMapHandle->object, depth);
   case OVSL_VALUE_OBJECT:
      return ObjectToJson(m_value.object, depth);
   default:
      return json_null();
   }
}
