// A single-value item's stored values: the aggregate of the numeric ones
// over a time range, and the deletion of all of them or of one sample, with
// the value cache following. Texts that are no numbers take no part in an
// aggregate on any database, although a plain cast reads them as 0 on some.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-storage.h"
#include "ovcore-datacoll-target.h"
#include "../kernel/pooled-connection.h"

#include <ovdb.h>

#include <algorithm>
#include <vector>

// A function name cannot be a bound parameter, so it is placed in the query text; a new enumerator
// needs its own case here to reach the database.
static const wchar_t *AggregationFunctionName(AggregationFunction function)
{
   switch (function)
   {
   case AggregationFunction::MIN:
      return L"min";
   case AggregationFunction::MAX:
      return L"max";
   case AggregationFunction::AVG:
      return L"avg";
   case AggregationFunction::SUM:
      return L"sum";
   default:
      return L"";
   }
}

// The parameters are the item and the range in milliseconds, then, when a
// target's version-5 table joins in, the item and the range in seconds,
// the unit of those tables.
static String AggregateQuery(const wchar_t *function, uint32_t ownerId, DCObjectStorageClass storageClass, bool legacy)
{
   const wchar_t *number = NumericValueExpression(g_dbSyntax);
   // The filter is appended straight after the last condition of the range, so it has to bring its
   // own AND.
   const wchar_t *numeric = NumericValueFilter(g_dbSyntax);
   switch (CurrentStorageLayout())
   {
   // These tables are chosen by storage class rather than by owner, and their time column is a
   // timestamptz, hence the conversion around both millisecond parameters.
   case StorageLayout::StorageClasses:
      return String::format(L"SELECT %ls(%ls) FROM idata_sc_%ls WHERE item_id=? AND idata_timestamp BETWEEN ms_to_timestamptz(?) AND "
                            L"ms_to_timestamptz(?)%ls",
                            function, number, DCObject::getStorageClassName(storageClass), numeric);
   case StorageLayout::SingleTable:
      return String::format(L"SELECT %ls(%ls) FROM idata WHERE item_id=? AND idata_timestamp BETWEEN ? AND ?%ls", function, number,
                            numeric);
   default:
      break;
   }
   if (!legacy)
      return String::format(L"SELECT %ls(%ls) FROM idata_%u WHERE item_id=? AND idata_timestamp BETWEEN ? AND ?%ls", function, number,
                            ownerId, numeric);
   // The aggregate is taken over the joined rows, not per table: 1, 2, 3 in one table and 10 in
   // the other average to 4, while averaging the two averages would give 6. UNION ALL keeps equal
   // values, which a plain UNION would drop and so distort sum and average.
   return String::format(L"SELECT %ls(%ls) FROM (SELECT idata_value FROM idata_%u WHERE item_id=? AND idata_timestamp BETWEEN ? AND ?%ls "
                         L"UNION ALL SELECT idata_value FROM idata_v5_%u WHERE item_id=? AND idata_timestamp BETWEEN ? AND ?%ls) d",
                         function, number, ownerId, numeric, ownerId, numeric);
}

// Both ends of the range are included. A statement that cannot be prepared or run gives an empty
// string, the same as a default-constructed result, so the caller cannot tell the reason from the
// value.
SharedString DCItem::getAggregateValue(AggregationFunction function, time_t start, time_t end) const
{
   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   // Worked out once and used for both the query text and the bindings, since the joined form has
   // six parameters and the plain one three.
   bool legacy = (owner != nullptr) && owner->isDataCollectionTarget() && static_cast<DataCollectionTarget &>(*owner).hasV5DataTable();
   uint32_t id, ownerId;
   {
      // The ids are copied so that the item is not locked while the query runs.
      LockGuardT<LightRecursiveMutex> lock(m_mutex);
      id = m_id;
      ownerId = m_ownerId;
   }
   String query = AggregateQuery(AggregationFunctionName(function), ownerId, getStorageClass(), legacy);

   PooledConnection hdb;
   db_statement_t *statement = DBPrepare(hdb.get(), query.cstr());
   if (statement == nullptr)
      return SharedString();
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, id);
   // Widened to 64 bits before multiplying; 1700000000 seconds become 1700000000000 milliseconds.
   DBBind(statement, 2, DB_SQLTYPE_BIGINT, static_cast<int64_t>(start) * 1000);
   DBBind(statement, 3, DB_SQLTYPE_BIGINT, static_cast<int64_t>(end) * 1000);
   if (legacy)
   {
      DBBind(statement, 4, DB_SQLTYPE_INTEGER, id);
      DBBind(statement, 5, DB_SQLTYPE_BIGINT, static_cast<int64_t>(start));
      DBBind(statement, 6, DB_SQLTYPE_BIGINT, static_cast<int64_t>(end));
   }
   SharedString value;
   db_result_t *result = DBSelectPrepared(statement);
   if (result != nullptr)
   {
      if (DBGetNumRows(result) == 1)
         value = DBGetFieldAsString(result, 0, 0);
      DBFreeResult(result);
   }
   DBFreeStatement(statement);
   return value;
}

// The statements of the layout in use, each to run only after the one
// before it succeeded; the caller holds m_mutex.
std::vector<String> DCItem::storedDataDeletes() const
{
   std::vector<String> queries;
   switch (CurrentStorageLayout())
   {
   case StorageLayout::StorageClasses:
   {
      const wchar_t *storageClass = getStorageClassName(getStorageClass());
      // The prefixes 1h_ and 1d_ lead to idata_1h_sc_ and idata_1d_sc_ plus the class name, so the
      // item's rows leave those tables along with the ones in idata_sc_.
      for (const wchar_t *tier : {L"", L"1h_", L"1d_"})
         queries.push_back(String::format(L"DELETE FROM idata_%lssc_%ls WHERE item_id=%u", tier, storageClass, m_id));
      break;
   }
   case StorageLayout::SingleTable:
      queries.push_back(String::format(L"DELETE FROM idata WHERE item_id=%u", m_id));
      break;
   default:
      queries.push_back(String::format(L"DELETE FROM idata_%u WHERE item_id=%u", m_ownerId, m_id));
      break;
   }
   queries.push_back(String::format(L"DELETE FROM dci_sample_attributes WHERE item_id=%u", m_id));
   return queries;
}

// The connection is taken before the lock, so waiting for a free one does not block the item. The
// lock then stays until the cache is reset, which keeps new values out of the cache while the
// deletes run.
bool DCItem::deleteAllData()
{
   PooledConnection hdb;
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   std::vector<String> queries = storedDataDeletes();
   // all_of stops at the first query that fails, so the remaining deletes are not tried; the cache
   // is emptied in either case.
   bool success = std::all_of(queries.begin(), queries.end(), [&hdb](const String &query) { return DBQuery(hdb.get(), query.cstr()); });
   m_cache.clear();
   updateCacheSizeInternal(true);
   return success;
}

// The database comes first and the cache second: if either delete fails, the method returns before
// it touches the cache.
bool DCItem::deleteEntry(Timestamp timestamp)
{
   int64_t ms = timestamp.asMilliseconds();
   uint32_t id;
   String query;
   {
      // Only the query text and the id are taken under the lock; the deletes run without it, and
      // it is taken again for the cache.
      LockGuardT<LightRecursiveMutex> lock(m_mutex);
      id = m_id;
      switch (CurrentStorageLayout())
      {
      case StorageLayout::StorageClasses:
         query = String::format(L"DELETE FROM idata_sc_%ls WHERE item_id=%u AND idata_timestamp=ms_to_timestamptz(%lld)",
                                getStorageClassName(getStorageClass()), m_id, static_cast<long long>(ms));
         break;
      case StorageLayout::SingleTable:
         query = String::format(L"DELETE FROM idata WHERE item_id=%u AND idata_timestamp=%lld", m_id, static_cast<long long>(ms));
         break;
      default:
         query =
             String::format(L"DELETE FROM idata_%u WHERE item_id=%u AND idata_timestamp=%lld", m_ownerId, m_id, static_cast<long long>(ms));
         break;
      }
   }

   {
      // This block ends before the lock is taken again, so the connection is back in the pool by
      // then.
      PooledConnection hdb;
      if (!DBQuery(hdb.get(), query.cstr()))
         return false;
      String attributes =
          String::format(L"DELETE FROM dci_sample_attributes WHERE item_id=%u AND sample_timestamp=%lld", id, static_cast<long long>(ms));
      if (!DBQuery(hdb.get(), attributes.cstr()))
         return false;
   }

   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // A sample older than the cached span is simply not found, and only its stored row is gone.
   auto cached =
       std::find_if(m_cache.begin(), m_cache.end(), [ms](const auto &value) { return value->getTimestamp().asMilliseconds() == ms; });
   if (cached != m_cache.end())
      m_cache.erase(cached);
   updateCacheSizeInternal(true);
   return true;
}
