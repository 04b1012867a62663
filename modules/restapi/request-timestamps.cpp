// The two forms of a point in time web clients send.
#include "request-timestamps.h"

#include <ovtext.h>

bool ReadJsonTimestamp(json_t *value, int64_t *timestamp)
{
   if (json_is_string(value))
   {
      *timestamp = ParseTimestamp(json_string_value(value), 0);
      return true;
   }
   if (json_is_integer(value))
   {
      *timestamp = json_integer_value(value);
      return true;
   }
   return false;
}
