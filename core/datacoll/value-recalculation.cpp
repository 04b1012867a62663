// Rewriting an item's stored values from its stored raw values with its
// current transformation. The history is read in batches of rows after the
// last timestamp seen, so an item of any age costs one batch of memory;
// every batch is read and rewritten inside one transaction on the task's
// own connection.
#include "value-recalculation-sql.h"
#include "ovcore-datacoll.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-storage.h"
#include "ovcore-datacoll-target.h"
#include "../kernel/pooled-connection.h"

#include <ovbgtask.h>
#include <ovdb.h>
#include <ovsrv-query-limit.h>

#include <algorithm>

static constexpr int READ_BATCH_SIZE = 1000;
static constexpr int PROGRESS_STEP_ROWS = 10;
// Stored timestamps are never negative, so the first batch starts after it.
static constexpr int64_t BEFORE_ANY_TIMESTAMP = -1;

// Where an item's history is read: the rows of "table WHERE filter" whose
// timestamp comes after the bound one, the timestamp read as milliseconds.
struct HistorySource
{
   String table;
   String filter;
   const wchar_t *timestamp;
   const wchar_t *after;
};

static HistorySource ItemHistorySource(const DataCollectionTarget &target, const DCItem &dci)
{
   uint32_t itemId = dci.getId();
   switch (CurrentStorageLayout())
   {
      case StorageLayout::StorageClasses:
         return {String::format(L"idata_sc_%ls", DCObject::getStorageClassName(dci.getStorageClass())),
                 String::format(L"item_id=%u AND ", itemId), L"timestamptz_to_ms(idata_timestamp)",
                 L"idata_timestamp>ms_to_timestamptz(?)"};
      case StorageLayout::SingleTable:
         return {String(L"idata"), String::format(L"item_id=%u AND ", itemId), L"idata_timestamp", L"idata_timestamp>?"};
      default:
         break;
   }
   uint32_t targetId = target.getId();
   if (!target.hasV5DataTable())
      return {String::format(L"idata_%u", targetId), String::format(L"item_id=%u AND ", itemId), L"idata_timestamp", L"idata_timestamp>?"};
   String v5Timestamp = V5TimestampInMilliseconds(g_dbSyntax, L"idata_timestamp");
   return {String::format(L"(SELECT idata_timestamp,raw_value FROM idata_%u WHERE item_id=%u UNION ALL SELECT %ls,raw_value FROM idata_v5_%u "
                          L"WHERE item_id=%u)%ls",
                          targetId, itemId, v5Timestamp.cstr(), targetId, itemId, (g_dbSyntax == DB_SYNTAX_ORACLE) ? L"" : L" d"),
           String(), L"idata_timestamp", L"idata_timestamp>?"};
}

String RecalculationCountQuery(const DataCollectionTarget &target, const DCItem &dci)
{
   HistorySource source = ItemHistorySource(target, dci);
   return String::format(L"SELECT count(*) FROM %ls WHERE %ls%ls", source.table.cstr(), source.filter.cstr(), source.after);
}

String RecalculationReadQuery(const DataCollectionTarget &target, const DCItem &dci)
{
   HistorySource source = ItemHistorySource(target, dci);
   StringBuffer query;
   query.appendFormattedString(L"SELECT %ls,raw_value FROM %ls WHERE %ls%ls ORDER BY idata_timestamp", source.timestamp, source.table.cstr(),
                               source.filter.cstr(), source.after);
   ApplyQueryRowLimit(query, READ_BATCH_SIZE);
   return query;
}

String RecalculationUpdateQuery(const DataCollectionTarget &target, const DCItem &dci)
{
   switch (CurrentStorageLayout())
   {
      case StorageLayout::StorageClasses:
         return String::format(L"UPDATE idata_sc_%ls SET idata_value=? WHERE item_id=? AND idata_timestamp=ms_to_timestamptz(?)",
                               DCObject::getStorageClassName(dci.getStorageClass()));
      case StorageLayout::SingleTable:
         return String(L"UPDATE idata SET idata_value=? WHERE item_id=? AND idata_timestamp=?");
      default:
         return String::format(L"UPDATE idata_%u SET idata_value=? WHERE item_id=? AND idata_timestamp=?", target.getId());
   }
}

// -1 when the count cannot be read.
static int64_t CountRows(db_handle_t *hdb, const String &query)
{
   db_statement_t *statement = DBPrepare(hdb, query.cstr());
   if (statement == nullptr)
      return -1;
   DBBind(statement, 1, DB_SQLTYPE_BIGINT, BEFORE_ANY_TIMESTAMP);
   db_result_t *result = DBSelectPrepared(statement);
   int64_t count = -1;
   if (result != nullptr)
   {
      if (DBGetNumRows(result) > 0)
         count = DBGetFieldInt64(result, 0, 0);
      DBFreeResult(result);
   }
   DBFreeStatement(statement);
   return count;
}

static void RaiseProgress(BackgroundTask *task, int64_t row, int64_t total)
{
   if (row % PROGRESS_STEP_ROWS != 0)
      return;
   int progress = static_cast<int>(std::min<int64_t>(row * 100 / total, 100));
   if (progress > task->getProgress())
      task->markProgress(progress);
}

// A raw value the transformation refuses leaves its stored value as it was;
// false when the row cannot be written.
static bool RewriteRow(db_statement_t *update, DCItem *dci, const String &rawValue, int64_t timestamp)
{
   ItemValue value(rawValue.cstr(), Timestamp::fromMilliseconds(timestamp), false);
   if (dci->recalculateValue(&value) != DCE_SUCCESS)
      return true;
   DBBind(update, 1, DB_SQLTYPE_VARCHAR, value.getString(), DB_BIND_STATIC);
   DBBind(update, 2, DB_SQLTYPE_INTEGER, dci->getId());
   DBBind(update, 3, DB_SQLTYPE_BIGINT, timestamp);
   return DBExecute(update);
}

// False when a batch cannot be read or a row cannot be written.
static bool RewriteBatches(db_statement_t *read, db_statement_t *update, DCItem *dci, BackgroundTask *task, int64_t total)
{
   int64_t row = 0;
   int64_t after = BEFORE_ANY_TIMESTAMP;
   for (int count = READ_BATCH_SIZE; count == READ_BATCH_SIZE;)
   {
      DBBind(read, 1, DB_SQLTYPE_BIGINT, after);
      db_result_t *batch = DBSelectPrepared(read);
      if (batch == nullptr)
         return false;
      count = DBGetNumRows(batch);
      bool written = true;
      for (int i = 0; (i < count) && written; i++, row++)
      {
         after = DBGetFieldInt64(batch, i, 0);
         written = RewriteRow(update, dci, DBGetFieldAsString(batch, i, 1), after);
         RaiseProgress(task, row, total);
      }
      DBFreeResult(batch);
      if (!written)
         return false;
   }
   return true;
}

// One transaction for the whole history: a run that fails part way leaves
// every row as it was, rather than a history rewritten up to some point.
static bool RewriteHistory(db_handle_t *hdb, db_statement_t *read, db_statement_t *update, DCItem *dci, BackgroundTask *task,
                           int64_t total)
{
   if (!DBBegin(hdb))
      return false;
   if (!RewriteBatches(read, update, dci, task, total))
   {
      DBRollback(hdb);
      return false;
   }
   return DBCommit(hdb);
}

static bool RecalculateStoredValues(db_handle_t *hdb, const DataCollectionTarget &target, DCItem *dci, BackgroundTask *task)
{
   int64_t total = CountRows(hdb, RecalculationCountQuery(target, *dci));
   if (total <= 0)
      return total == 0;
   db_statement_t *read = DBPrepare(hdb, RecalculationReadQuery(target, *dci).cstr());
   if (read == nullptr)
      return false;
   db_statement_t *update = DBPrepare(hdb, RecalculationUpdateQuery(target, *dci).cstr());
   if (update == nullptr)
   {
      DBFreeStatement(read);
      return false;
   }
   dci->prepareForRecalc();
   bool success = RewriteHistory(hdb, read, update, dci, task, total);
   DBFreeStatement(update);
   DBFreeStatement(read);
   return success;
}

bool RecalculateDCIValues(DataCollectionTarget *target, DCItem *dci, BackgroundTask *task)
{
   bool success;
   {
      PooledConnection hdb;
      success = RecalculateStoredValues(hdb.get(), *target, dci, task);
   }
   // After a failure too: the live item must show what the history holds.
   target->reloadDCItemCache(dci->getId());
   if (!success)
      return false;
   if (task->getProgress() < 100)
      task->markProgress(100);
   return true;
}
