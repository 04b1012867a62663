// A table item's stored values: the newest one read back as the last value
// at start-up, and deletion of all of them or of one sample.
#include "ovcore-datacoll-table.h"

#include "ovcore-datacoll-storage.h"
#include "ovcore-datacoll-target.h"
#include "../kernel/pooled-connection.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovtable.h>

// The table and the item condition of the layout in use; with an owner
// given, the target's older-layout table joins the per-object one when it
// has one.
static String TableValueSource(const DataCollectionOwner *owner, uint32_t ownerId, uint32_t itemId, DCObjectStorageClass storageClass)
{
   // Every result ends in a WHERE clause, so callers can append further conditions with AND. In
   // the per-object layout, owner 12 and item 345 give "tdata_12 WHERE item_id=345".
   switch (CurrentStorageLayout())
   {
      case StorageLayout::SingleTable:
         return String::format(L"tdata WHERE item_id=%u", itemId);
      case StorageLayout::StorageClasses:
         return String::format(L"tdata_sc_%ls WHERE item_id=%u", DCObject::getStorageClassName(storageClass), itemId);
      default:
         break;
   }
   // The order of the tests protects the cast, which is valid only for an owner that is a target.
   // A null owner always selects the per-object table alone.
   bool legacy = (owner != nullptr) && owner->isDataCollectionTarget() &&
                 static_cast<const DataCollectionTarget *>(owner)->hasV5TableDataTable();
   return legacy ? V5UnionSource(g_dbSyntax, L"tdata", ownerId, itemId) : String::format(L"tdata_%u WHERE item_id=%u", ownerId, itemId);
}

// Empty for the dialects without a single-row form.
static String NewestValueQuery(const String &source, bool storageClasses)
{
   // With storage classes the column is converted to milliseconds, because loadCache reads it as a
   // 64-bit integer. Sorting still uses the plain column.
   const wchar_t *timestamp = storageClasses ? L"timestamptz_to_ms(tdata_timestamp)" : L"tdata_timestamp";
   switch (g_dbSyntax)
   {
      case DB_SYNTAX_MYSQL:
      case DB_SYNTAX_PGSQL:
      case DB_SYNTAX_SQLITE:
      case DB_SYNTAX_TSDB:
         return String::format(L"SELECT tdata_value,%ls FROM %ls ORDER BY tdata_timestamp DESC LIMIT 1", timestamp, source.cstr());
      case DB_SYNTAX_MSSQL:
         return String::format(L"SELECT TOP 1 tdata_value,tdata_timestamp FROM %ls ORDER BY tdata_timestamp DESC", source.cstr());
      case DB_SYNTAX_ORACLE:
         // Oracle numbers rows before it sorts them, so the sort has to sit in an inner query for
         // ROWNUM to pick the newest row.
         return String::format(L"SELECT * FROM (SELECT tdata_value,tdata_timestamp FROM %ls ORDER BY tdata_timestamp DESC) WHERE ROWNUM<=1",
                               source.cstr());
      case DB_SYNTAX_DB2:
         return String::format(L"SELECT tdata_value,tdata_timestamp FROM %ls ORDER BY tdata_timestamp DESC FETCH FIRST 1 ROWS ONLY",
                               source.cstr());
      default:
         return String();
   }
}

// Works in three steps: build the query under the mutex, read the database without it, then store
// the value under it again. A slow query thus doesn't block other users of the item.
void DCTable::loadCache()
{
   String query;
   {
      LockGuardT<LightRecursiveMutex> lock(m_mutex);
      if (m_lastValue != nullptr)
         return;
      // The owner may already be gone; the null pointer then leaves the older-layout table out of
      // the query.
      std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
      query = NewestValueQuery(TableValueSource(owner.get(), m_ownerId, m_id, getStorageClass()),
                               CurrentStorageLayout() == StorageLayout::StorageClasses);
   }
   if (query.isEmpty())
   {
      ovlog_debug_tag(L"dc", 2, L"INTERNAL ERROR: unsupported database in DCTable::loadCache");
      return;
   }

   char *packed = nullptr;
   int64_t timestamp = 0;
   {
      PooledConnection hdb;
      db_result_t *result = DBSelect(hdb.get(), query.cstr());
      if (result != nullptr)
      {
         if (DBGetNumRows(result) > 0)
         {
            // With no buffer given, the text is allocated and must be released with MemFree. It
            // stays null when there is no row.
            packed = DBGetFieldUTF8(result, 0, 0, nullptr, 0);
            timestamp = DBGetFieldInt64(result, 0, 1);
         }
         DBFreeResult(result);
      }
   }
   if (packed == nullptr)
      return;
   std::shared_ptr<Table> value(Table::createFromPackedXML(packed));
   MemFree(packed);
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // Tested again because a value may have arrived while the mutex was free; the stored sample
   // must not replace it.
   if ((value != nullptr) && (m_lastValue == nullptr))
   {
      m_lastValue = value;
      m_lastValueTimestamp = timestamp;
   }
}

// The condition is joined directly to the WHERE clause in the source, so it is either empty or
// starts with a space and AND.
static bool DeleteTableValues(const String &source, const wchar_t *condition)
{
   String query = String::format(L"DELETE FROM %ls%ls", source.cstr(), condition);
   PooledConnection hdb;
   return DBQuery(hdb.get(), query.cstr());
}

bool DCTable::deleteAllData()
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // Giving no owner keeps the source a single table, as a DELETE can't be run on a union.
   return DeleteTableValues(TableValueSource(nullptr, m_ownerId, m_id, getStorageClass()), L"");
}

bool DCTable::deleteEntry(Timestamp timestamp)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   bool storageClasses = CurrentStorageLayout() == StorageLayout::StorageClasses;
   // A timestamp of 1700000000000 ms adds " AND tdata_timestamp=1700000000000"; with storage
   // classes the number is wrapped in ms_to_timestamptz to suit the column type.
   String condition = String::format(storageClasses ? L" AND tdata_timestamp=ms_to_timestamptz(%lld)" : L" AND tdata_timestamp=%lld",
                                     static_cast<long long>(timestamp.asMilliseconds()));
   return DeleteTableValues(TableValueSource(nullptr, m_ownerId, m_id, getStorageClass()), condition.cstr());
}
