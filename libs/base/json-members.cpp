#include "ovjson.h"

#include <cstdlib>

int64_t json_integer_or(json_t *value, int64_t defaultValue)
{
   if (json_is_integer(value))
      return json_integer_value(value);
   if (json_is_string(value))
      return strtoll(json_string_value(value), nullptr, 0);
   if (json_is_boolean(value))
      return json_is_true(value) ? 1 : 0;
   return defaultValue;
}

String json_text_or_empty(json_t *value)
{
   return String(json_is_string(value) ? json_string_value(value) : "");
}

std::string json_document_text(json_t *value)
{
   if (json_is_string(value))
      return json_string_value(value);
   if (!json_is_object(value) && !json_is_array(value))
      return std::string();
   char *text = json_dumps(value, JSON_COMPACT);
   std::string document = (text != nullptr) ? text : "";
   free(text);
   return document;
}
