// Structured attribute values: JSON objects and arrays in one canonical text, and back.
#include "attribute-json.h"

#include <ovtypes.h>

SharedString SerializeStructuredValue(const json_t *json)
{
   char *text = (json != nullptr) ? json_dumps(json, JSON_COMPACT | JSON_SORT_KEYS) : nullptr;
   if (text == nullptr)
      return SharedString();
   SharedString value{String(text)};
   free(text);
   return value;
}

json_t *ParseStructuredValue(const wchar_t *text)
{
   String source(text);
   char *utf8 = source.getUTF8String();
   json_t *json = json_loads(utf8, 0, nullptr);
   MemFree(utf8);
   if (json != nullptr && !json_is_object(json) && !json_is_array(json))
   {
      json_decref(json);
      return nullptr;
   }
   return json;
}
