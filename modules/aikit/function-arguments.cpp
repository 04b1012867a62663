// The readers of the arguments a language model passes to the module's
// functions, and the look-up of the data collection item it names. Models
// write numbers as text and flags as numbers, so every reader is lenient.
#include "aikit.h"

#include <ovcore-datacoll-owner.h>
#include <ovjson.h>

#include <strings.h>

#include <cstdlib>

const char *GetJsonStringArgument(json_t *arguments, const char *name, const char *defaultValue)
{
   json_t *value = json_object_get(arguments, name);
   return json_is_string(value) ? json_string_value(value) : defaultValue;
}

JsonIdentifier ReadJsonIdentifier(json_t *value, uint32_t *id)
{
   long long number;
   if (json_is_integer(value))
   {
      number = json_integer_value(value);
   }
   else if (json_is_string(value))
   {
      const char *text = json_string_value(value);
      char *end;
      number = strtoll(text, &end, 0);
      if (end == text)
         return JsonIdentifier::NotANumber;
   }
   else
   {
      return JsonIdentifier::NotANumber;
   }
   // Cut down to 32 bits, a larger number would name another object.
   if ((number < 0) || (number > static_cast<long long>(UINT32_MAX)))
      return JsonIdentifier::OutOfRange;
   *id = static_cast<uint32_t>(number);
   return JsonIdentifier::InRange;
}

uint32_t GetJsonIdArgument(json_t *arguments, const char *name)
{
   json_t *value = json_object_get(arguments, name);
   uint32_t id = 0;
   switch (ReadJsonIdentifier(value, &id))
   {
      case JsonIdentifier::InRange:
         return id;
      case JsonIdentifier::OutOfRange:
         return 0;
      default:
         return json_is_true(value) ? 1 : 0;
   }
}

int64_t GetJsonIntegerArgument(json_t *arguments, const char *name, int64_t defaultValue)
{
   return json_object_get_integer_or(arguments, name, defaultValue);
}

bool GetJsonBooleanArgument(json_t *arguments, const char *name, bool defaultValue)
{
   json_t *value = json_object_get(arguments, name);
   if (json_is_boolean(value))
      return json_is_true(value);
   if (json_is_integer(value))
      return json_integer_value(value) != 0;
   if (json_is_string(value))
   {
      if (strcasecmp(json_string_value(value), "true") == 0)
         return true;
      if (strcasecmp(json_string_value(value), "false") == 0)
         return false;
   }
   return defaultValue;
}

std::shared_ptr<DCObject> FindDCObjectByNameOrId(const DataCollectionOwner &owner, const char *reference, uint32_t userId)
{
   char *end;
   unsigned long long id = strtoull(reference, &end, 10);
   if ((end != reference) && (*end == 0))
      return owner.getDCObjectById(static_cast<uint32_t>(id), userId);
   return owner.getDCObjectByName(String(reference).cstr(), userId);
}
