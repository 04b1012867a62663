// Times in JSON documents: ISO 8601 text, or null for a time never set.
#include "ovjson.h"
#include "ovtext.h"

json_t *json_timestamp_or_null(int64_t seconds)
{
   return (seconds != 0) ? json_string(FormatISO8601Timestamp(seconds).c_str()) : json_null();
}

json_t *json_timestamp_ms_or_null(int64_t milliseconds)
{
   return (milliseconds != 0) ? json_string(FormatISO8601TimestampMs(milliseconds).c_str()) : json_null();
}
