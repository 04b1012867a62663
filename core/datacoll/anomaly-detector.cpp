// Anomaly detection over stored history: the values of the item's time
// ranges are read, scored by a fresh isolation forest and compared with a
// threshold. It lives beside the item it reads, as the data collection
// services that declare it sit below the items.
#include "ovcore-dc-services-isolation-forest.h"

#include "ovcore-datacoll-history.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-datacoll-storage.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll-anomaly.h"
#include "ovcore-dc-services.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovstring.h>
#include <ovtime.h>

#include <algorithm>
#include <vector>

#define DEBUG_TAG L"ad"

// Each variant yields the timestamp in milliseconds and then the value, so one reader serves all
// layouts. The question marks stand in a fixed order: item id, start, end, and once more for the
// second table when hasV5Data applies. The caller has to bind in that order. The storage class
// name matters only to the first layout, the object id and hasV5Data only to the per-object one.
String RawHistoryQuery(uint32_t objectId, const wchar_t *storageClassName, bool hasV5Data, bool newestFirst)
{
   StringBuffer query;
   switch (CurrentStorageLayout())
   {
      case StorageLayout::StorageClasses:
         // This layout keeps real database timestamps, so the bounds are converted from
         // milliseconds on the way in and the column back to milliseconds on the way out.
         query.append(L"SELECT timestamptz_to_ms(idata_timestamp),idata_value FROM idata_sc_")
             .append(storageClassName)
             .append(L" WHERE item_id=? AND idata_timestamp BETWEEN ms_to_timestamptz(?) AND ms_to_timestamptz(?)");
         break;
      case StorageLayout::SingleTable:
         query.append(L"SELECT idata_timestamp,idata_value FROM idata WHERE item_id=? AND idata_timestamp BETWEEN ? AND ?");
         break;
      case StorageLayout::PerObject:
         if (hasV5Data)
         {
            // For object 42 this joins the rows of idata_42 and idata_v5_42. The second select
            // converts its timestamp only in the output column; its WHERE clause compares the raw
            // column, which is why ReadHistory binds those two bounds in seconds. The outer select
            // lets a single ORDER BY sort both tables together.
            query.appendFormattedString(L"SELECT idata_timestamp,idata_value FROM (SELECT idata_timestamp,idata_value FROM idata_%u "
                                        L"WHERE item_id=? AND idata_timestamp BETWEEN ? AND ? UNION ALL SELECT %ls,idata_value FROM idata_v5_%u "
                                        L"WHERE item_id=? AND idata_timestamp BETWEEN ? AND ?) d",
                                        objectId, V5TimestampInMilliseconds(g_dbSyntax, L"idata_timestamp").cstr(), objectId);
         }
         else
         {
            query.appendFormattedString(L"SELECT idata_timestamp,idata_value FROM idata_%u WHERE item_id=? AND idata_timestamp BETWEEN ? AND ?",
                                        objectId);
         }
         break;
   }
   query.append(newestFirst ? L" ORDER BY idata_timestamp DESC" : L" ORDER BY idata_timestamp");
   return String(query);
}

namespace
{
struct TimeRange
{
   int64_t start; // ms, included
   int64_t end;   // ms, included
};

// Only a custom retention time picks a class of its own; every other retention type reads from the
// default class.
const wchar_t *ItemStorageClassName(const DCObject &dci)
{
   DCObjectStorageClass storageClass = (dci.getRetentionType() == DCI_RETENTION_CUSTOM)
                                           ? DCObject::storageClassFromRetentionTime(dci.getRetentionTime())
                                           : DCObjectStorageClass::DEFAULT;
   return DCObject::getStorageClassName(storageClass);
}


// Rows of every range, in range order and each newest (or oldest) first; a
// range whose select fails adds nothing and sets failed, as does a statement
// that cannot be prepared.
StructArray<ScoredDciValue> *ReadHistory(const NetObj &owner, const DCObject &dci, const std::vector<TimeRange> &ranges, bool newestFirst,
                                         bool *failed)
{
   // The array is never null, even after a failure, and belongs to the caller, who must delete it.
   auto *values = new StructArray<ScoredDciValue>(1024, 1024);
   auto target = dynamic_cast<const DataCollectionTarget *>(&owner);
   // The same flag shapes the query and decides whether parameters 4 to 6 are bound, so the two
   // cannot disagree. An owner that is not a data collection target fails the cast and is read
   // from the current table alone.
   bool hasV5Data = (target != nullptr) && target->hasV5DataTable() && (CurrentStorageLayout() == StorageLayout::PerObject);
   String query = RawHistoryQuery(owner.getId(), ItemStorageClassName(dci), hasV5Data, newestFirst);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // One statement serves all ranges; the last argument is true only when it will run more than
   // once.
   db_statement_t *statement = DBPrepare(hdb, query.cstr(), ranges.size() > 1);
   *failed = (statement == nullptr);
   if (statement != nullptr)
   {
      uint32_t dciId = dci.getId();
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, dciId);
      for (const TimeRange &range : ranges)
      {
         DBBind(statement, 2, DB_SQLTYPE_BIGINT, range.start);
         DBBind(statement, 3, DB_SQLTYPE_BIGINT, range.end);
         if (hasV5Data)
         {
            DBBind(statement, 4, DB_SQLTYPE_INTEGER, dciId);
            // The older table is compared in whole seconds, and integer division drops the
            // remainder: a range of 5500 to 9999 ms becomes seconds 5 to 9.
            DBBind(statement, 5, DB_SQLTYPE_BIGINT, range.start / 1000);
            DBBind(statement, 6, DB_SQLTYPE_BIGINT, range.end / 1000);
         }
         db_result_t *result = DBSelectPrepared(statement);
         if (result == nullptr)
         {
            *failed = true;
            // The remaining ranges are still read, so the caller may get a partial set together
            // with failed.
            continue;
         }
         for (int row = 0; row < DBGetNumRows(result); row++)
            values->add(ScoredDciValue{DBGetFieldInt64(result, row, 0), DBGetFieldDouble(result, row, 1), 0});
         DBFreeResult(result);
      }
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return values;
}

// The forest sees only the values, not their times, and a score is relative to the set it was
// computed with. Scores come back in input order, which lets index i link a score to its row.
void ScoreValues(StructArray<ScoredDciValue> *values)
{
   std::vector<double> series;
   series.reserve(values->size());
   for (const ScoredDciValue &v : *values)
      series.push_back(v.value);
   std::vector<double> scores = IsolationForestScores(series);
   for (int i = 0; i < values->size(); i++)
      values->get(i)->score = scores[i];
}

} // namespace

// Returns the rows that score at or above the threshold, highest score first, in an array the
// caller must delete. Null means a wrong item or no data; an empty array means there was data but
// nothing reached the threshold.
StructArray<ScoredDciValue> *DetectAnomalies(const DataCollectionOwner &owner, uint32_t dciId, int64_t start, int64_t end, double threshold)
{
   std::shared_ptr<DCObject> dci = owner.getDCObjectById(dciId, 0);
   if ((dci == nullptr) || (dci->getType() != DCO_TYPE_ITEM))
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"DetectAnomalies: invalid DCI ID [%u] on object %ls [%u]", dciId, owner.getName(), owner.getId());
      return nullptr;
   }
   bool failed;
   // With a single range a failed select leaves the array empty, so it ends in the no-data branch
   // below.
   StructArray<ScoredDciValue> *values = ReadHistory(owner, *dci, {TimeRange{ClampedMilliseconds(start), ClampedMilliseconds(end)}}, true, &failed);
   if (values->size() == 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"DetectAnomalies: no data for DCI \"%ls\" [%u] on object %ls [%u]", dci->getName().cstr(), dciId,
                      owner.getName(), owner.getId());
      delete values;
      return nullptr;
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"DetectAnomalies: %d data points loaded for DCI \"%ls\" [%u] on object %ls [%u]", values->size(),
                   dci->getName().cstr(), dciId, owner.getName(), owner.getId());
   ScoreValues(values);
   values->sort([](const ScoredDciValue *a, const ScoredDciValue *b) { return (a->score > b->score) ? -1 : ((a->score < b->score) ? 1 : 0); });
   // After the descending sort the rows to keep form a prefix. Scores 0.8, 0.7 and 0.5 with a
   // threshold of 0.6 give kept = 2.
   int kept = 0;
   while ((kept < values->size()) && (values->get(kept)->score >= threshold))
      kept++;
   if (kept == values->size())
      return values;
   // The prefix is taken from the buffer of values, so this must come before the delete.
   auto *result = new StructArray<ScoredDciValue>(values->getBuffer(), kept);
   delete values;
   return result;
}

// Null is returned only when the read failed; a range without rows gives an empty array, so
// callers can tell the two apart. The caller deletes the result.
StructArray<ScoredDciValue> *ReadItemHistoryOldestFirst(const NetObj &owner, const DCObject &dci, int64_t startMs, int64_t endMs)
{
   bool failed;
   StructArray<ScoredDciValue> *values = ReadHistory(owner, dci, {TimeRange{startMs, endMs}}, false, &failed);
   if (!failed)
      return values;
   delete values;
   return nullptr;
}

// Judges a new value against the history around the same time of day in earlier periods, for
// example the same hour in each of the last few weeks. Without any history it answers false.
bool IsAnomalousValue(const NetObj &object, const DCObject &dci, double value, double scoreThreshold, int periodDays, int periodCount,
                      int windowMinutes)
{
   int64_t now = GetCurrentTimeMs();
   // The cap bounds the number of selects made for one check. A count of zero or less gives no
   // ranges, and the database is then not touched.
   int periods = std::min(periodCount, 90);
   std::vector<TimeRange> ranges;
   for (int k = 1; k <= periods; k++)
   {
      // Half a window is windowMinutes * 30000 ms, so each window is centred on the moment k
      // periods ago. With 60 minutes and 7 days, k = 1 covers 30 minutes either side of this time
      // last week. The casts keep the products in 64 bits; 25 days in milliseconds already exceed
      // a signed 32-bit integer.
      int64_t start = now - static_cast<int64_t>(windowMinutes) * 30000 - static_cast<int64_t>(k) * periodDays * 86400000;
      ranges.push_back(TimeRange{start, start + static_cast<int64_t>(windowMinutes) * 60000});
   }
   SharedString name = dci.getName();
   bool failed = false;
   StructArray<ScoredDciValue> *values = ranges.empty() ? new StructArray<ScoredDciValue>() : ReadHistory(object, dci, ranges, true, &failed);
   if (values->size() == 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"IsAnomalousValue(%ls [%u], \"%ls\"): no data points for period [p=%d d=%d w=%d]", object.getName(),
                      object.getId(), name.cstr(), periodDays, periods, windowMinutes);
      delete values;
      return false;
   }
   // Counted before the new value joins, so the log shows the history alone.
   int historyCount = values->size();
   // The new value has to be scored within the same set as its history, and it goes last so that
   // its score can be picked up from the end.
   values->add(ScoredDciValue{now, value, 0});
   ovlog_debug_tag(DEBUG_TAG, 6, L"IsAnomalousValue(%ls [%u], \"%ls\"): %d data points loaded for period [p=%d d=%d w=%d]", object.getName(),
                   object.getId(), name.cstr(), historyCount, periodDays, periods, windowMinutes);
   // The check avoids building a long string from all values when nobody will see it.
   if (ovlog_get_debug_level_tag(DEBUG_TAG) >= 7)
   {
      StringBuffer dump;
      for (const ScoredDciValue &v : *values)
         dump.append(v.value).append(L"  ");
      ovlog_debug_tag(DEBUG_TAG, 7, L"IsAnomalousValue(%ls [%u], \"%ls\"): %ls", object.getName(), object.getId(), name.cstr(), dump.cstr());
   }
   ScoreValues(values);
   double score = values->get(values->size() - 1)->score;
   delete values;
   ovlog_debug_tag(DEBUG_TAG, 6, L"IsAnomalousValue(%ls [%u], \"%ls\"): score for value %f and period [p=%d d=%d w=%d] is %f", object.getName(),
                   object.getId(), name.cstr(), value, periodDays, periods, windowMinutes, score);
   return score >= scoreThreshold;
}
