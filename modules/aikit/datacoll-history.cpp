// The stored values of one metric over a time range for the assistant:
// raw, or reduced in the database to at most a given number of buckets,
// read through the same statements and row forms as the web API's history.
#include "datacoll-functions.h"

#include "aikit.h"

#include <ovjson.h>
#include <ovcore-datacoll-history.h>
#include <ovcore-objects-access-rights.h>

#include <ovtext.h>
#include <ovtime.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int64_t MAX_TIME_SECONDS = 9223372036854775LL;

// Seconds in the unit a relative time names; no unit counts minutes.
int64_t RelativeUnitSeconds(char unit)
{
   switch (tolower(static_cast<unsigned char>(unit)))
   {
   case 0:
   case 'm':
      return 60;
   case 's':
      return 1;
   case 'h':
      return 3600;
   case 'd':
      return 86400;
   default:
      return 0;
   }
}

// A signed number with an optional unit ("-1440", "-2h", "+30m") is that
// far from now, as the assistant is told; anything else is an absolute
// time. 0 when the text is no time.
int64_t ParseRangeTime(const char *text)
{
   if ((*text == '-') || (*text == '+'))
   {
      const char *digits = text + 1;
      char *end;
      long long amount = strtoll(digits, &end, 10);
      int64_t unit = ((end != digits) && isdigit(static_cast<unsigned char>(*digits)) && ((*end == 0) || (end[1] == 0)))
                         ? RelativeUnitSeconds(*end)
                         : 0;
      if (unit != 0)
      {
         int64_t offset = (amount > MAX_TIME_SECONDS / unit) ? MAX_TIME_SECONDS : amount * unit;
         return static_cast<int64_t>(time(nullptr)) + ((*text == '-') ? -offset : offset);
      }
   }
   return ParseTimestamp(text, 0);
}

int64_t ClampedMilliseconds(int64_t seconds)
{
   if (seconds > MAX_TIME_SECONDS)
      seconds = MAX_TIME_SECONDS;
   else if (seconds < -MAX_TIME_SECONDS)
      seconds = -MAX_TIME_SECONDS;
   return seconds * 1000;
}

std::string InvalidTimeText(const char *text)
{
   return Refusal(std::string("Invalid time format: \"") + text + "\"");
}

// One end of the range from its argument; the default text when the
// argument is no string. False, with the failure text, when it is no time.
bool ReadRangeEnd(json_t *arguments, const char *member, const char *defaultText, int64_t *ms, std::string *failure)
{
   json_t *value = json_object_get(arguments, member);
   const char *text = json_is_string(value) ? json_string_value(value) : defaultText;
   if (text == nullptr)
   {
      *ms = GetCurrentTimeMs();
      return true;
   }
   int64_t seconds = ParseRangeTime(text);
   if (seconds == 0)
   {
      *failure = InvalidTimeText(text);
      return false;
   }
   *ms = ClampedMilliseconds(seconds);
   return true;
}

json_t *HistoryHeader(const DataCollectionTarget &target, const DCItem &item, int64_t from, int64_t to)
{
   json_t *json = json_object();
   json_object_set_new(json, "objectId", json_integer(target.getId()));
   json_object_set_new(json, "objectName", json_string_w(target.getName()));
   json_object_set_new(json, "metricId", json_integer(item.getId()));
   json_object_set_new(json, "metricName", json_string_w(item.getName().cstr()));
   json_object_set_new(json, "metricDescription", json_string_w(item.getDescription().cstr()));
   json_object_set_new(json, "timeFrom", json_timestamp_ms_or_null(from));
   json_object_set_new(json, "timeTo", json_timestamp_ms_or_null(to));
   return json;
}

std::string OpenNamedItem(json_t *arguments, uint32_t userId, MetricScope *scope)
{
   const char *metric = MetricReference(arguments);
   if (metric == nullptr)
      return Refusal("Metric name must be provided");
   std::string failure = OpenCollectionTarget(arguments, userId, OBJECT_ACCESS_READ, false, &scope->target);
   if (!failure.empty())
      return failure;
   String name(metric);
   scope->dci = scope->target->getDCObjectByName(name, userId);
   if (scope->dci == nullptr)
      return Refusal(AI_METRIC_NOT_FOUND);
   if (scope->dci->getType() != DCO_TYPE_ITEM)
   {
      char text[256];
      snprintf(text, sizeof(text), "Metric \"%ls\" is not a data collection item", name.cstr());
      return Refusal(text);
   }
   return std::string();
}
} // namespace

std::string F_GetHistoricalData(json_t *arguments, uint32_t userId)
{
   MetricScope scope;
   std::string failure = OpenNamedItem(arguments, userId, &scope);
   if (!failure.empty())
      return failure;
   int64_t to, from;
   if (!ReadRangeEnd(arguments, "timeTo", nullptr, &to, &failure) || !ReadRangeEnd(arguments, "timeFrom", "-1440", &from, &failure))
      return failure;

   const DCItem &item = static_cast<const DCItem &>(*scope.dci);
   int64_t maxDataPoints = GetJsonIntegerArgument(arguments, "maxDataPoints", 500);
   bool aggregated =
       (maxDataPoints >= 1) && (item.getTransformedDataType() != DCI_DATA_TYPE_STRING) && (from != 0) && (to != 0) && (from < to);
   int64_t bucketSize =
       aggregated ? CalculateAggregationBucketSize(from, to, static_cast<uint32_t>(std::min<int64_t>(maxDataPoints, HISTORY_MAX_ROWS))) : 0;

   HistoryRead read;
   std::vector<HistoryBucket> buckets;
   bool readDone = aggregated ? ReadHistoryBuckets(&read, scope.target->getId(), item, bucketSize, from, to, &buckets)
                              : read.run(PrepareDataSelect(read.connection(), scope.target->getId(), DCO_TYPE_ITEM, item.getStorageClass(),
                                                           HISTORY_MAX_ROWS, HistoricalDataType::PROCESSED, HistoryTimeBounds{from != 0, to != 0}),
                                         item.getId(), from, to);
   if (!readDone)
      return Refusal("Failed to retrieve historical data");

   json_t *json = HistoryHeader(*scope.target, item, from, to);
   if (aggregated)
   {
      json_object_set_new(json, "aggregated", json_true());
      json_object_set_new(json, "bucketSize", json_integer(bucketSize));
   }
   json_t *points = json_array();
   if (aggregated)
      AppendBucketHistoryRows(buckets, points);
   else
      AppendRawHistoryRows(read.result(), points);
   json_object_set_new(json, "dataPoints", points);
   return JsonResult(json);
}
