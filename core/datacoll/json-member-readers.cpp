// The rules and readers of the members of partial updates from clients and the web API.
#include "json-member-readers.h"

#include <cstdint>

// Turns text into JSON and checks JSON values before they are taken into items: the predicates
// look only at a value's type, while ReadJsonCode also looks it up in a code table and writes the
// code only on success.
json_t *JsonTextOrNull(const SharedString &text)
{
   return text.isNull() ? json_null() : json_string_w(text.cstr());
}

bool ReadJsonCode(json_t *value, const CodeLookupElement *names, int *code)
{
   if (json_is_integer(value))
   {
      json_int_t given = json_integer_value(value);
      // The range is tested first because the cast would turn 4294967297 into 1.
      if ((given < INT32_MIN) || (given > INT32_MAX) || (CodeToText(static_cast<int32_t>(given), names, nullptr) == nullptr))
         return false;
      *code = static_cast<int>(given);
      return true;
   }
   if (!json_is_string(value))
      return false;
   int32_t named = CodeFromText(String(json_string_value(value)).cstr(), names, -1);
   if (named < 0)
      return false;
   *code = named;
   return true;
}

bool IsJsonTextOrNull(json_t *value)
{
   return json_is_string(value) || json_is_null(value);
}

bool IsJsonIntegerOrNull(json_t *value)
{
   return json_is_integer(value) || json_is_null(value);
}

bool IsJsonFlag(json_t *value)
{
   return json_is_boolean(value);
}

bool IsAnyJson(json_t *)
{
   return true;
}
