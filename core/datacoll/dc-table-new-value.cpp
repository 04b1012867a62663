// The road of one table value through a table item: the transformation,
// the last value, the synchronous insert into the table-value table of the
// storage layout, the threshold check and the storage drivers. The item's
// lock is held for the state changes only.
#include "ovcore-datacoll-table.h"

#include "ovcore-datacoll-owner.h"
#include "ovcore-datacoll-storage.h"
#include "ovcore-dc-services.h"
#include "ovcore-objects-classes.h"
#include "../kernel/pooled-connection.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovtable.h>

#include <atomic>

static const wchar_t DEBUG_TAG_TABLE_VALUE[] = L"dc.poller";

static std::atomic<uint64_t> s_failedInserts{0};

uint64_t DCTable::getFailedInsertCount()
{
   return s_failedInserts.load();
}

// Only TimescaleDB converts the time on the way in.
static String TableValueInsert(uint32_t ownerId, DCObjectStorageClass storageClass)
{
   switch (CurrentStorageLayout())
   {
      case StorageLayout::SingleTable:
         return String(L"INSERT INTO tdata (item_id,tdata_timestamp,tdata_value) VALUES (?,?,?)");
      case StorageLayout::StorageClasses:
         return String::format(L"INSERT INTO tdata_sc_%ls (item_id,tdata_timestamp,tdata_value) VALUES (?,ms_to_timestamptz(?),?)",
                               DCObject::getStorageClassName(storageClass));
      default:
         return String::format(L"INSERT INTO tdata_%u (item_id,tdata_timestamp,tdata_value) VALUES (?,?,?)", ownerId);
   }
}

// Sends the insert of one packed value into the open pipeline; the
// statement takes the packed text over either way.
static bool SendValueInsert(db_handle_t *hdb, const String &insert, uint32_t itemId, int64_t timestamp, char *packed)
{
   db_statement_t *statement = DBPrepareCached(hdb, insert.cstr());
   if (statement == nullptr)
   {
      MemFree(packed);
      return false;
   }
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, itemId);
   DBBind(statement, 2, DB_SQLTYPE_BIGINT, timestamp);
   DBBind(statement, 3, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, packed, DB_BIND_DYNAMIC);
   return DBExecutePipelined(statement, nullptr);
}

// The value is packed before the connection is taken: packing a large table
// takes longer than its insert, and SQLite's write lock, taken at the
// begin, would otherwise keep every other writer waiting meanwhile. On
// PostgreSQL the begin, the insert and the commit go out in one pipeline
// and cost one round trip; each runs only when the one before succeeded,
// and the pipeline tells a refused begin from a refused insert or commit.
DCTable::StoreResult DCTable::storeValue(uint32_t ownerId, int64_t timestamp, const Table &value, DCObjectStorageClass storageClass) const
{
   String insert = TableValueInsert(ownerId, storageClass);
   char *packed = value.toPackedXML();
   PooledConnection hdb;
   bool sent = DBBeginPipelined(hdb.get(), nullptr);
   if (sent)
      sent = SendValueInsert(hdb.get(), insert, m_id, timestamp, packed) && DBCommitPipelined(hdb.get(), nullptr);
   else
      MemFree(packed);
   bool beginFailed = false;
   bool success = DBEndPipeline(hdb.get(), nullptr, &beginFailed) && sent;
   if (success)
      return StoreResult::STORED;
   s_failedInserts++;
   if (beginFailed)
   {
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG_TABLE_VALUE, L"Cannot store value of table DCI %ls [%u]: no transaction", m_name.cstr(),
                      m_id);
      return StoreResult::NO_TRANSACTION;
   }
   DBRollback(hdb.get());
   ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG_TABLE_VALUE, L"Cannot store value of table DCI %ls [%u] at %lld", m_name.cstr(), m_id,
                   static_cast<long long>(timestamp));
   return StoreResult::FAILED;
}

DataCollectionError DCTable::processNewValue(Timestamp timestamp, const std::shared_ptr<Table> &value, bool *updateStatus,
                                             bool allowPastDataPoints)
{
   *updateStatus = false;
   int64_t ms = timestamp.asMilliseconds();
   std::shared_ptr<DataCollectionOwner> owner;
   bool toBeStored;
   DCObjectStorageClass storageClass;
   {
      LockGuardT<LightRecursiveMutex> lock(m_mutex);
      owner = m_owner.lock();
      if (owner == nullptr)
         return DCE_COLLECTION_ERROR;
      if (!allowPastDataPoints && ms < m_lastValueTimestamp)
         return DCE_COLLECTION_ERROR;
      if (owner->getObjectClass() != OBJECT_CLUSTER || (m_flags & TRANSFORM_AGGREGATED))
      {
         DataCollectionError rc = transform(value);
         if (rc != DCE_SUCCESS)
            return rc;
      }
      m_errorCount = 0;
      m_lastCollectionError = DCE_SUCCESS;
      value->setTitle(m_description.cstr());
      value->setSource(m_origin);
      m_lastValue = value;
      m_lastValueTimestamp = ms;
      toBeStored = (m_retentionType != DCI_RETENTION_NONE);
      storageClass = getStorageClass();
   }

   StoreResult stored = toBeStored ? storeValue(owner->getId(), ms, *value, storageClass) : StoreResult::SKIPPED;
   if (stored == StoreResult::NO_TRANSACTION)
      return DCE_SUCCESS;

   {
      LockGuardT<LightRecursiveMutex> lock(m_mutex);
      if (isThresholdCheckDue(ms))
      {
         checkThresholds(*value);
         endThresholdSuspension(owner);
      }
   }
   // The drivers keep what the database keeps: a value it refused is not theirs.
   if ((stored != StoreResult::FAILED) && (g_flags & AF_PERFDATA_STORAGE_DRIVER_LOADED))
      ForwardToPerfDataStorage(this, timestamp, *value);
   return DCE_SUCCESS;
}
