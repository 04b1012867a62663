// "analyze-log-patterns": every record of one built-in log in a range,
// read row by row, grouped by message pattern and counted in time
// buckets, to find bursts, messages that come back at a regular interval,
// messages new in the last quarter of the range and the most frequent
// ones. What is kept is bounded: past a number of distinct patterns, and
// of times kept per pattern, records are still counted but no more is
// kept, and the answer says it is truncated.
#include "logs.h"
#include "aikit.h"

#include <ovcore-objects-lookup.h>
#include <ovcore-objects-netobj.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <strings.h>
#include <unordered_map>
#include <vector>

namespace
{
// Builds one SELECT for the chosen log, streams its rows through PatternAnalysis::add and then
// turns the gathered numbers into JSON. A record feeds two views: a count per time bucket, which
// serves the baseline and the bursts, and statistics per normalized text, which serve the other
// three lists. The rows must come in ascending time, because first and last sightings are taken
// from the order of arrival. toJson comes after the last add and computes the baseline before it
// builds a list.
const size_t MAX_PATTERNS = 5000;
const size_t MAX_TIMES_PER_PATTERN = 1000;
const size_t MAX_LISTED_PATTERNS = 20;
const uint32_t MIN_REPEATS = 3;
const double MIN_REGULARITY = 0.7;
const double BURST_Z_SCORE = 3.0;

struct RecurrenceInterval
{
   int32_t seconds;
   const char *description;
};

// The bands of ten percent around these intervals do not overlap, so a gap matches one interval at
// most. A new interval close to an existing one would make the order matter, since recurring()
// stops at the first that fits.
const RecurrenceInterval RECURRENCE_INTERVALS[] = {{60, "1 minute"},     {300, "5 minutes"},  {600, "10 minutes"}, {900, "15 minutes"},
                                                   {1800, "30 minutes"}, {3600, "1 hour"},    {7200, "2 hours"},   {14400, "4 hours"},
                                                   {21600, "6 hours"},   {43200, "12 hours"}, {86400, "1 day"},    {604800, "1 week"}};

struct PatternStats
{
   std::string pattern;
   uint32_t count = 0;
   int64_t firstSeen = 0;
   int64_t lastSeen = 0;
   // Holds the first 1000 times only, while count goes on, so the two can differ for a frequent
   // pattern.
   std::vector<int64_t> timestamps;
   int32_t maxSeverity = 0;
   std::unordered_map<uint32_t, uint32_t> sources;
};

int64_t BucketLength(int64_t range)
{
   // The limits include the round span itself: exactly one hour still gets 60 buckets of 60 s, and
   // a full day gets 96 of 900 s. Past seven days a bucket is a whole day.
   if (range < 3601)
      return 60;
   if (range < 21601)
      return 300;
   if (range < 86401)
      return 900;
   if (range < 604801)
      return 3600;
   return 86400;
}

class PatternAnalysis
{
 public:
   PatternAnalysis(int64_t start, int64_t end) : m_start(start), m_range(end - start), m_bucketLength(BucketLength(end - start))
   {
      // Rounds up, so that a last partial bucket is kept: 90 s in 60 s buckets gives (90 + 59) /
      // 60 = 2. An empty or reversed range gives none.
      int64_t buckets = (m_range + m_bucketLength - 1) / m_bucketLength;
      m_buckets.assign(static_cast<size_t>(std::max<int64_t>(buckets, 0)), 0);
   }

   void add(int64_t time, uint32_t objectId, const char *text, int32_t severity)
   {
      int64_t bucket = (time - m_start) / m_bucketLength;
      // Division truncates towards zero, so a time 30 s before the start would also give bucket 0;
      // the test on the time keeps it out. A record at the very end of a range that divides evenly
      // falls past the last bucket and counts only for its pattern.
      if ((time >= m_start) && (bucket < static_cast<int64_t>(m_buckets.size())))
         m_buckets[static_cast<size_t>(bucket)]++;
      std::string pattern = NormalizeLogMessage(text);
      auto found = m_patterns.find(pattern);
      if (found == m_patterns.end())
      {
         // Known patterns go on counting when the map is full; only new ones are dropped. The
         // record is already in its bucket by now, so the baseline and the bursts still cover it.
         if (m_patterns.size() >= MAX_PATTERNS)
         {
            m_truncated = true;
            return;
         }
         found = m_patterns.emplace(pattern, PatternStats()).first;
         found->second.pattern = pattern;
         found->second.firstSeen = time;
      }
      PatternStats &stats = found->second;
      stats.count++;
      stats.lastSeen = time;
      if (stats.timestamps.size() < MAX_TIMES_PER_PATTERN)
         stats.timestamps.push_back(time);
      else
         m_truncated = true;
      stats.maxSeverity = std::max(stats.maxSeverity, severity);
      stats.sources[objectId]++;
   }

   json_t *toJson(const char *patternType)
   {
      computeBaseline();
      json_t *answer = json_object();
      json_object_set_new(answer, "analysisWindow",
                          json_pack("{s:o,s:o}", "from", json_timestamp_or_null(m_start), "to", json_timestamp_or_null(m_start + m_range)));
      // Turns a mean per bucket into one per hour: 2 records per 300 s bucket give 2 * 3600 / 300
      // = 24.
      json_object_set_new(
          answer, "baseline",
          json_pack("{s:f,s:f}", "meanHourlyRate", m_mean * 3600 / m_bucketLength, "stdDeviation", m_deviation * 3600 / m_bucketLength));
      json_t *patterns = json_object();
      // An unknown type matches none of the tests below and gives an empty patterns object.
      bool all = strcasecmp(patternType, "all") == 0;
      if (all || (strcasecmp(patternType, "burst") == 0))
         json_object_set_new(patterns, "bursts", bursts());
      if (all || (strcasecmp(patternType, "recurring") == 0))
         json_object_set_new(patterns, "recurring", recurring());
      if (all || (strcasecmp(patternType, "new") == 0))
         json_object_set_new(patterns, "newPatterns", newPatterns());
      if (all || (strcasecmp(patternType, "frequency") == 0))
         json_object_set_new(patterns, "topPatterns", topPatterns());
      json_object_set_new(answer, "patterns", patterns);
      if (m_truncated)
         json_object_set_new(answer, "truncated", json_true());
      return answer;
   }

 private:
   int64_t m_start;
   int64_t m_range;
   int64_t m_bucketLength;
   std::vector<uint32_t> m_buckets;
   std::unordered_map<std::string, PatternStats> m_patterns;
   bool m_truncated = false;
   double m_mean = 0;
   double m_deviation = 0;

   // The first three quarters of the buckets are the baseline the rest is
   // measured against.
   void computeBaseline()
   {
      size_t n = m_buckets.size();
      // With 96 buckets the first 72 count. A single bucket is its own baseline, since 3 / 4 would
      // give 0.
      size_t baseline = (n >= 2) ? (3 * n) / 4 : n;
      if (baseline == 0)
         return;
      double sum = 0;
      for (size_t i = 0; i < baseline; i++)
         sum += m_buckets[i];
      m_mean = sum / baseline;
      if (baseline == 1)
         return;
      double squares = 0;
      for (size_t i = 0; i < baseline; i++)
         squares += (m_buckets[i] - m_mean) * (m_buckets[i] - m_mean);
      m_deviation = sqrt(squares / (baseline - 1));
   }

   json_t *bursts() const
   {
      json_t *list = json_array();
      // Guards the division by the deviation: when the baseline buckets are all equal, or there is
      // just one, no z-score exists and the list stays empty.
      if (m_deviation <= 0)
         return list;
      for (size_t i = 0; i < m_buckets.size(); i++)
      {
         // With a mean of 10 and a deviation of 2, a bucket of 16 scores 3.0 and is listed, one of
         // 15 scores 2.5 and is not. Baseline buckets are tested too.
         double z = (m_buckets[i] - m_mean) / m_deviation;
         if (z < BURST_Z_SCORE)
            continue;
         json_t *burst = json_object();
         json_object_set_new(burst, "timestamp", json_timestamp_or_null(m_start + static_cast<int64_t>(i) * m_bucketLength));
         json_object_set_new(burst, "durationSeconds", json_integer(m_bucketLength));
         json_object_set_new(burst, "messageCount", json_integer(m_buckets[i]));
         json_object_set_new(burst, "normalRate", json_real(m_mean));
         // The divisor is at least 1, so that a nearly silent baseline does not blow up the
         // factor: 5 records against a mean of 0.25 give 5, not 20.
         json_object_set_new(burst, "multiplier", json_real(m_buckets[i] / std::max(1.0, m_mean)));
         json_object_set_new(burst, "zScore", json_real(z));
         json_array_append_new(list, burst);
      }
      return list;
   }

   json_t *recurring()
   {
      json_t *list = json_array();
      for (auto &[key, stats] : m_patterns)
      {
         if (stats.timestamps.size() < MIN_REPEATS)
            continue;
         // Gaps are taken between neighbours in the list, so it must be ascending. Sorting in
         // place is why this method is not const.
         std::sort(stats.timestamps.begin(), stats.timestamps.end());
         size_t gaps = stats.timestamps.size() - 1;
         for (const RecurrenceInterval &interval : RECURRENCE_INTERVALS)
         {
            size_t matching = 0;
            for (size_t i = 0; i < gaps; i++)
            {
               int32_t gap = static_cast<int32_t>(stats.timestamps[i + 1] - stats.timestamps[i]);
               // The tolerance is a tenth of the interval: 60 s accepts gaps of 54 to 66 s.
               // Records of the same second give a gap of 0, which fits no interval and lowers the
               // regularity.
               if (std::abs(gap - interval.seconds) <= interval.seconds / 10)
                  matching++;
            }
            double regularity = static_cast<double>(matching) / gaps;
            // Eleven times give ten gaps; seven of them within the band give 0.7, which is just
            // enough.
            if (regularity < MIN_REGULARITY)
               continue;
            json_t *entry = json_object();
            json_object_set_new(entry, "pattern", json_string(stats.pattern.c_str()));
            json_object_set_new(entry, "occurrences", json_integer(stats.count));
            json_object_set_new(entry, "intervalSeconds", json_integer(interval.seconds));
            json_object_set_new(entry, "intervalDescription", json_string(interval.description));
            json_object_set_new(entry, "regularity", json_real(regularity));
            json_object_set_new(entry, "firstSeen", json_timestamp_or_null(stats.firstSeen));
            json_object_set_new(entry, "lastSeen", json_timestamp_or_null(stats.lastSeen));
            json_array_append_new(list, entry);
            break;
         }
      }
      return list;
   }

   // The pointers lead into m_patterns and hold as long as no element is erased. The filter runs
   // before the cut to 20, so patterns that pass it are not pushed out by more frequent ones that
   // fail it. Equal counts come in no fixed order.
   std::vector<const PatternStats *> mostFrequent(const std::function<bool(const PatternStats &)> &admits) const
   {
      std::vector<const PatternStats *> list;
      for (const auto &[key, stats] : m_patterns)
         if (admits(stats))
            list.push_back(&stats);
      std::sort(list.begin(), list.end(), [](const PatternStats *a, const PatternStats *b) { return a->count > b->count; });
      if (list.size() > MAX_LISTED_PATTERNS)
         list.resize(MAX_LISTED_PATTERNS);
      return list;
   }

   json_t *newPatterns() const
   {
      // For a range of 86400 s this is the start plus 64800 s, so a pattern is new when first seen
      // in the last six hours.
      int64_t newFrom = m_start + (3 * m_range) / 4;
      json_t *list = json_array();
      for (const PatternStats *stats :
           mostFrequent([newFrom](const PatternStats &s) { return (s.firstSeen >= newFrom) && (s.count >= MIN_REPEATS); }))
      {
         json_t *entry = json_object();
         json_object_set_new(entry, "pattern", json_string(stats->pattern.c_str()));
         json_object_set_new(entry, "firstSeen", json_timestamp_or_null(stats->firstSeen));
         json_object_set_new(entry, "count", json_integer(stats->count));
         json_object_set_new(entry, "severity", json_integer(stats->maxSeverity));
         json_t *sources = json_array();
         for (const auto &[objectId, count] : stats->sources)
         {
            json_t *source = json_object();
            json_object_set_new(source, "objectId", json_integer(objectId));
            std::shared_ptr<NetObj> object = FindObjectById(objectId);
            if ((object != nullptr) && (*object->getName() != 0))
               json_object_set_new(source, "objectName", json_string_w(object->getName()));
            json_object_set_new(source, "count", json_integer(count));
            json_array_append_new(sources, source);
         }
         json_object_set_new(entry, "sources", sources);
         json_array_append_new(list, entry);
      }
      return list;
   }

   json_t *topPatterns() const
   {
      json_t *list = json_array();
      for (const PatternStats *stats : mostFrequent([](const PatternStats &) { return true; }))
         json_array_append_new(list, json_pack("{s:s,s:I,s:o,s:o}", "pattern", stats->pattern.c_str(), "count",
                                               static_cast<json_int_t>(stats->count), "firstSeen", json_timestamp_or_null(stats->firstSeen),
                                               "lastSeen", json_timestamp_or_null(stats->lastSeen)));
      return list;
   }
};

// The column order is a contract with ReadRecords, which reads by position: 0 time, 1 object, 2
// text, and 3 severity if the log has one.
LogStatement PatternQuery(const BuiltInLogType &type, int64_t start, int64_t end, const NetObj *object, uint32_t userId)
{
   StringBuffer columns;
   columns.appendFormattedString((g_dbSyntax == DB_SYNTAX_TSDB) ? L"date_part('epoch',%ls)::int AS ts," : L"%ls AS ts,", type.timeColumn);
   columns.appendFormattedString(L"%ls,%ls", type.objectColumn, type.textColumn);
   if (type.severityColumn != nullptr)
      columns.appendFormattedString(L",%ls", type.severityColumn);
   LogStatement query(String::format(L"SELECT %ls FROM %ls WHERE ", columns.cstr(), type.table));
   query.append(BuiltInLogCondition(type, start, end, object, userId)).append(L" ORDER BY ").append(type.timeColumn);
   return query;
}

bool ReadRecords(const LogStatement &query, bool withSeverity, PatternAnalysis *analysis)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool read = query.readRows(hdb, "F_AnalyzeLogPatterns",
                              [withSeverity, analysis](db_unbuffered_result_t *result)
                              {
                                 while (DBFetch(result))
                                 {
                                    // Records without text have no pattern and are skipped whole,
                                    // so they are missing from the buckets too.
                                    if (DBIsNull(result, 2))
                                       continue;
                                    char *text = DBGetFieldUTF8(result, 2, nullptr, 0);
                                    analysis->add(DBGetFieldUInt32(result, 0), DBGetFieldUInt32(result, 1), text,
                                                  withSeverity ? DBGetFieldInt32(result, 3) : 0);
                                    MemFree(text);
                                 }
                              });
   // Unbuffered rows are fetched over this connection, so it can go back to the pool only after
   // the row reader has returned.
   DBConnectionPoolReleaseConnection(hdb);
   return read;
}
} // namespace

std::string F_AnalyzeLogPatterns(json_t *arguments, uint32_t userId)
{
   BuiltInLogCall call;
   std::string refusal = ReadBuiltInLogCall(arguments, userId, &call);
   if (!refusal.empty())
      return refusal;
   const BuiltInLogType *type = call.type;

   LogStatement query = PatternQuery(*type, call.start, call.end, call.object.get(), userId);
   ovlog_debug_tag(L"ai.tools", 7, L"F_AnalyzeLogPatterns: executing query: %ls", query.text());
   PatternAnalysis analysis(call.start, call.end);
   // Records gathered before a failure are discarded, so that partial counts are not given as an
   // answer.
   if (!ReadRecords(query, type->severityColumn != nullptr, &analysis))
      return LogQueryFailed();
   return JsonResult(analysis.toJson(GetJsonStringArgument(arguments, "pattern_type", "all")));
}
