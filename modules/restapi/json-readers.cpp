// Request fields read leniently: clients send numbers as numeric strings in
// any base and booleans as strings or integers.
#include "restapi.h"

#include <strings.h>

#include <cstdlib>

int64_t GetJsonInteger(json_t *document, const char *field)
{
   json_t *value = json_object_get(document, field);
   if (json_is_integer(value))
      return json_integer_value(value);
   if (json_is_string(value))
      return strtoll(json_string_value(value), nullptr, 0);
   return json_is_true(value) ? 1 : 0;
}

bool GetJsonBoolean(json_t *document, const char *field)
{
   json_t *value = json_object_get(document, field);
   if (json_is_boolean(value))
      return json_is_true(value);
   if (json_is_string(value))
      return strcasecmp(json_string_value(value), "true") == 0;
   return json_is_integer(value) && (json_integer_value(value) != 0);
}
