// The continuous aggregates of the TimescaleDB layout: their definitions,
// which only aggregate values that read as numbers, the views that join
// the storage classes, and the rebuild of aggregates made before that
// filter existed. The rebuild keeps the materialized rows of periods whose
// raw data retention has already removed, so no history is lost.
#include "dbmgr.h"
#include <ovdbmgr.h>
#include <ovterminal.h>

// Every class table must list the same columns in the same order, since the parts are joined by
// SELECT * and UNION ALL. The gap is the white space before each keyword: with a one-space gap and
// prefix idata_1h_sc_ the text reads "CREATE VIEW idata_1h AS SELECT * FROM idata_1h_sc_... UNION
// ALL SELECT * FROM ...".
String StorageClassUnionView(const wchar_t *view, const wchar_t *tablePrefix, const wchar_t *gap)
{
   StringBuffer query;
   query.append(String::format(L"CREATE VIEW %ls AS", view));
   for (size_t i = 0; i < g_storageClassCount; i++)
   {
      // The first class gets no UNION ALL, so the keyword stands only between two selects.
      if (i > 0)
         query.append(String::format(L"%lsUNION ALL", gap));
      query.append(String::format(L"%lsSELECT * FROM %ls%ls", gap, tablePrefix, g_storageClasses[i]));
   }
   return String(query);
}

// The WHERE pattern keeps text such as '-3', '.5', '12.5' or '1e3' and drops '', 'abc' and '5.',
// so the casts to double never meet plain text and sample_count counts only the numeric rows.
// FindContinuousAggregate recognises a filtered aggregate by the '[.]' inside this pattern, so a
// rewritten pattern must keep that piece. WITH NO DATA lets the statement run inside the rebuild's
// transaction.
String HourlyAggregateDefinition(const wchar_t *storageClass)
{
   return String::format(L"CREATE MATERIALIZED VIEW idata_1h_sc_%ls WITH (timescaledb.continuous) AS SELECT item_id, time_bucket(interval "
                         L"'1 hour', idata_timestamp) AS bucket_start, min(idata_value::double precision) AS min_value, "
                         L"max(idata_value::double precision) AS max_value, avg(idata_value::double precision) AS avg_value, count(*) AS "
                         L"sample_count FROM idata_sc_%ls WHERE idata_value ~ '^[-+]?[0-9]*[.]?[0-9]+([eE][-+]?[0-9]+)?$' GROUP BY "
                         L"item_id, time_bucket(interval '1 hour', idata_timestamp) WITH NO DATA",
                         storageClass, storageClass);
}

// Reads the hourly aggregate of the same class, which must therefore be created first. The average
// is weighted by sample count: an hour averaging 10 over 1 sample and an hour averaging 20 over 3
// give (10 + 60) / 4 = 17.5, where a plain mean of the two would give 15.
String DailyAggregateDefinition(const wchar_t *storageClass)
{
   return String::format(L"CREATE MATERIALIZED VIEW idata_1d_sc_%ls WITH (timescaledb.continuous) AS SELECT item_id, time_bucket(interval "
                         L"'1 day', bucket_start) AS bucket_start, min(min_value) AS min_value, max(max_value) AS max_value, "
                         L"sum(avg_value * sample_count) / sum(sample_count) AS avg_value, sum(sample_count) AS sample_count FROM "
                         L"idata_1h_sc_%ls GROUP BY item_id, time_bucket(interval '1 day', bucket_start) WITH NO DATA",
                         storageClass, storageClass);
}

namespace
{
enum class AggregateLookup
{
   // The query itself failed, which says nothing about whether the aggregate exists; callers treat
   // it apart from Absent.
   Failed,
   Absent,
   Found
};

// The materialization table of a continuous aggregate, and whether its definition already holds the numeric filter.
AggregateLookup FindContinuousAggregate(const String &view, String *materialization, bool *filtered)
{
   // Both parts of the name pass through quote_ident, so the result can be placed in later
   // statements as it is. Only the current schema is searched.
   db_result_t *result = SQLSelect(String::format(
       L"SELECT quote_ident(materialization_hypertable_schema) || '.' || quote_ident(materialization_hypertable_name),position('[.]' in "
       L"view_definition) FROM timescaledb_information.continuous_aggregates WHERE view_schema=current_schema() AND view_name='%ls'",
       view.cstr()));
   if (result == nullptr)
      return AggregateLookup::Failed;
   AggregateLookup lookup = AggregateLookup::Absent;
   // The output arguments are written only when a row is found, so a caller's empty string stays
   // empty for an absent aggregate. SQL position() counts from 1 and gives 0 for no match, hence
   // the test for more than 0.
   if (DBGetNumRows(result) > 0)
   {
      *materialization = DBGetFieldAsString(result, 0, 0);
      if (filtered != nullptr)
         *filtered = DBGetFieldInt32(result, 0, 1) > 0;
      lookup = AggregateLookup::Found;
   }
   DBFreeResult(result);
   return lookup;
}

// Returns false so that a caller can roll back and report failure in one return statement.
bool AbandonAggregateWork()
{
   DBRollback(g_dbHandle);
   return false;
}

// Saves the materialized rows of one class and creates its two aggregates anew; false ends the rebuild.
bool RebuildClass(const wchar_t *storageClass, const String &hourly, const String &daily, bool *viewsDropped)
{
   WriteToTerminalEx(L"Rebuilding continuous aggregates for storage class \033[1m%ls\033[0m\n", storageClass);
   // The joining views read the aggregates of every class, so they go before the first aggregate
   // is dropped, and only once per run. The flag also tells the caller to create them again.
   if (!*viewsDropped)
   {
      if (!RunUnderSavepoint(L"DROP VIEW IF EXISTS idata_1h") || !RunUnderSavepoint(L"DROP VIEW IF EXISTS idata_1d"))
         return false;
      *viewsDropped = true;
   }
   // The rows are read from the materialization table itself and must be saved before the DROP
   // below removes it. The saved table also marks the class as waiting for RestoreClass, even in a
   // later run.
   if (!RunUnderSavepoint(String::format(
           L"CREATE TABLE idata_1h_sc_%ls_saved AS SELECT item_id,bucket_start,min_value,max_value,avg_value,sample_count FROM %ls",
           storageClass, hourly.cstr())))
      return false;
   // An empty name means the class had no daily aggregate, so there is nothing to save;
   // RestoreClass later finds no saved daily table and skips that part.
   if (!daily.isEmpty() &&
       !RunUnderSavepoint(String::format(
           L"CREATE TABLE idata_1d_sc_%ls_saved AS SELECT item_id,bucket_start,min_value,max_value,avg_value,sample_count FROM %ls",
           storageClass, daily.cstr())))
      return false;
   // CASCADE takes the daily aggregate along, as it is built on the hourly one. Both are then
   // created empty, hourly first.
   return RunUnderSavepoint(String::format(L"DROP MATERIALIZED VIEW idata_1h_sc_%ls CASCADE", storageClass)) &&
          RunUnderSavepoint(HourlyAggregateDefinition(storageClass)) && RunUnderSavepoint(DailyAggregateDefinition(storageClass));
}

// One transaction: every class whose hourly aggregate lacks the filter is rebuilt, then the joining views.
bool RebuildUnfilteredAggregates()
{
   // With errors ignored the work goes on even when no transaction could be opened.
   if (!DBBegin(g_dbHandle) && !g_ignoreErrors)
      return false;
   bool viewsDropped = false;
   for (size_t i = 0; i < g_storageClassCount; i++)
   {
      const wchar_t *storageClass = g_storageClasses[i];
      String hourly, daily;
      bool filtered = false;
      AggregateLookup lookup = FindContinuousAggregate(String::format(L"idata_1h_sc_%ls", storageClass), &hourly, &filtered);
      if (lookup == AggregateLookup::Failed && !g_ignoreErrors)
         return AbandonAggregateWork();
      // When errors are ignored, a failed lookup also ends here and the class is left as it is.
      if (lookup != AggregateLookup::Found || filtered)
         continue;
      // An absent daily aggregate is no error: the name stays empty and RebuildClass saves only
      // the hourly rows.
      if (FindContinuousAggregate(String::format(L"idata_1d_sc_%ls", storageClass), &daily, nullptr) == AggregateLookup::Failed && !g_ignoreErrors)
         return AbandonAggregateWork();
      if (!RebuildClass(storageClass, hourly, daily, &viewsDropped))
         return AbandonAggregateWork();
   }
   // The views return in the transaction that dropped them, so other sessions do not see the
   // database without them. When no class was rebuilt they were not touched.
   if (viewsDropped && (!RunUnderSavepoint(StorageClassUnionView(L"idata_1h", L"idata_1h_sc_", L" ")) ||
                        !RunUnderSavepoint(StorageClassUnionView(L"idata_1d", L"idata_1d_sc_", L" "))))
      return AbandonAggregateWork();
   return DBCommit(g_dbHandle) || g_ignoreErrors;
}

// The start of the oldest hour of raw data still held (now when there is none); false when it cannot be read.
bool ReadOldestRawHour(const wchar_t *storageClass, int64_t *start)
{
   // min() over an empty table yields one row holding NULL, which coalesce turns into the current
   // time. A first raw value at 10:25 gives the epoch second of 10:00.
   db_result_t *result = SQLSelect(String::format(
       L"SELECT CAST(extract(epoch FROM time_bucket(interval '1 hour', coalesce(min(idata_timestamp), now()))) AS bigint) FROM idata_sc_%ls",
       storageClass));
   if (result == nullptr)
      return false;
   bool found = DBGetNumRows(result) > 0;
   if (found)
      *start = DBGetFieldInt64(result, 0, 0);
   DBFreeResult(result);
   return found;
}

// Recomputes the class's aggregates from the raw data, then puts back the saved rows of older periods, in one transaction.
bool RestoreClass(const wchar_t *storageClass)
{
   int64_t oldest = 0;
   if (!ReadOldestRawHour(storageClass, &oldest))
      return false;
   // These calls come before DBBegin because TimescaleDB refuses a refresh inside a transaction
   // block, and before the saved rows return because a first refresh rewrites its window from raw
   // data. With the oldest raw hour at 10:00 on the 5th, the hourly window ends at 11:00 and takes
   // in that hour, while the daily one ends at midnight starting the 5th.
   if (!(SQLQuery(String::format(L"CALL refresh_continuous_aggregate('idata_1h_sc_%ls', NULL, to_timestamp(%lld))", storageClass,
                                 static_cast<long long>(oldest + 3600))) ||
         g_ignoreErrors) ||
       !(SQLQuery(String::format(L"CALL refresh_continuous_aggregate('idata_1d_sc_%ls', NULL, time_bucket(interval '1 day', "
                                 L"to_timestamp(%lld)))",
                                 storageClass, static_cast<long long>(oldest))) ||
         g_ignoreErrors))
      return false;

   if (!DBBegin(g_dbHandle) && !g_ignoreErrors)
      return false;
   // The rebuilt aggregates have new materialization tables, so their names are looked up afresh.
   String hourly, daily;
   if (FindContinuousAggregate(String::format(L"idata_1h_sc_%ls", storageClass), &hourly, nullptr) != AggregateLookup::Found ||
       FindContinuousAggregate(String::format(L"idata_1d_sc_%ls", storageClass), &daily, nullptr) != AggregateLookup::Found)
   {
      WriteToTerminalEx(L"Continuous aggregates for storage class %ls are missing\n", storageClass);
      return AbandonAggregateWork();
   }
   // The oldest raw hour may have lost part of its data to retention, so its saved row replaces
   // the one just computed; hence the bound is <= and the matching rows are deleted first, or the
   // item would have two rows for one hour.
   if (!RunUnderSavepoint(String::format(L"DELETE FROM %ls m USING idata_1h_sc_%ls_saved s WHERE m.item_id=s.item_id AND "
                                         L"m.bucket_start=s.bucket_start",
                                         hourly.cstr(), storageClass)) ||
       !RunUnderSavepoint(String::format(L"INSERT INTO %ls (item_id,bucket_start,min_value,max_value,avg_value,sample_count) SELECT "
                                         L"item_id,bucket_start,min_value,max_value,avg_value,sample_count FROM idata_1h_sc_%ls_saved "
                                         L"WHERE bucket_start <= to_timestamp(%lld)",
                                         hourly.cstr(), storageClass, static_cast<long long>(oldest))))
      return AbandonAggregateWork();
   String savedDaily = String::format(L"idata_1d_sc_%ls_saved", storageClass);
   int dailySaved = DBIsTableExist(g_dbHandle, savedDaily);
   if (dailySaved == -1)
      return AbandonAggregateWork();
   // Here the bound is strict. With raw data from 10:00 on the 5th, days up to the 4th return; the
   // 5th is left to be computed from the hourly aggregate, whose earlier hours are back by now.
   if (dailySaved == 1 &&
       (!RunUnderSavepoint(String::format(L"INSERT INTO %ls (item_id,bucket_start,min_value,max_value,avg_value,sample_count) SELECT "
                                          L"item_id,bucket_start,min_value,max_value,avg_value,sample_count FROM %ls WHERE bucket_start < "
                                          L"time_bucket(interval '1 day', to_timestamp(%lld))",
                                          daily.cstr(), savedDaily.cstr(), static_cast<long long>(oldest))) ||
        !RunUnderSavepoint(String::format(L"DROP TABLE %ls", savedDaily.cstr()))))
      return AbandonAggregateWork();
   // Dropped in the same transaction as the inserts, so a rollback keeps both the saved rows and
   // the mark that this class still needs restoring.
   if (!RunUnderSavepoint(String::format(L"DROP TABLE idata_1h_sc_%ls_saved", storageClass)))
      return AbandonAggregateWork();
   // A failed commit is reported even when errors are ignored, unlike in the rebuild.
   return DBCommit(g_dbHandle);
}
} // namespace

bool RecreateTimescaleAggregates()
{
   // The rebuild commits before any class is restored. If a restore then fails, the next run finds
   // the aggregates already filtered, leaves them alone and goes on from the saved tables.
   if (!RebuildUnfilteredAggregates())
      return false;
   for (size_t i = 0; i < g_storageClassCount; i++)
   {
      // Looks for the saved table rather than for what this run rebuilt, so classes left over from
      // an interrupted run are restored too.
      int saved = DBIsTableExist(g_dbHandle, String::format(L"idata_1h_sc_%ls_saved", g_storageClasses[i]));
      if (saved == -1)
         return false;
      if (saved == 1 && !RestoreClass(g_storageClasses[i]))
         return false;
   }
   return true;
}
