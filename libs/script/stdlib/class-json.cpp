// The default JSON form of an object: its attributes, one level less deep.
#include "ovsl-object.h"
#include "ovsl-vm.h"
#include <ovunicode.h>
#include <jansson.h>

json_t *OVSL_Class::toJson(OVSL_Object *object, int depth)
{
   json_t *json = json_object();
   if (depth <= 0)
      return json;
   for (const wchar_t *name : scanAttributes())
   {
      if (!wcscmp(name, L"__class"))
         continue;
      OVSL_Value *value = getAttr(object, OVSL_Identifier(name));
      if (value == nullptr)
         continue;
      char *key = UTF8StringFromWideString(name);
      json_object_set_new(json, key, value->toJson(depth - 1));
      MemFree(key);
      object->vm()->releaseValue(value);
   }
   return json;
}
