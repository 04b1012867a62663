// The road of one table value through a table item: the transformation,
// the last value, the synchronous insert into the table-value table of the
// storage layout, the threshold check and the storage drivers. The item's
// lock is held for the state changes only.
#include "ovcore-datacoll-table.h"

#include "ovcore-datacoll-owner.h"
#include "ovcore-datacoll-storage.h"
#include "ovcore-dc-services.h"
#include "ovcore-object-classes.h"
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
         return String::format(L"INSERT INTO tdata (node_id,item_id,tdata_timestamp,tdata_value) VALUES (%u,?,?,?)", ownerId);
      case StorageLayout::StorageClasses:
         return String::format(L"INSERT INTO tdata_sc_%ls (item_id,tdata_timestamp,tdata_value) VALUES (?,ms_to_timestamptz(?),?)",
                               DCObject::getStorageClassName(storageClass));
      default:
         return String::format(L"INSERT INTO tdata_%u (item_id,tdata_timestamp,tdata_value) VALUES (?,?,?)", ownerId);
   }
}

// The value is packed before the connection is taken: packing a large table
// takes longer than its insert, and SQLite's write lock, taken at the
// begin, would otherwise keep every other writer waiting meanwhile. The
// commit goes out with the insert and runs only when the insert succeeded:
// on PostgreSQL the two cost one round trip.
DCTable::StoreResult DCTable::storeValue(uint32_t ownerId, int64_t timestamp, const Table &value, DCObjectStorageClass storageClass) const
{
   String insert = TableValueInsert(ownerId, storageClass);
   char *packed = value.toPackedXML();
   PooledConnection hdb;
   if (!DBBegin(hdb.get()))
   {
      MemFree(packed);
      s_failedInserts++;
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG_TABLE_VALUE, L"Cannot store value of table DCI %ls [%u]: no transaction", m_name.cstr(),
                      m_id);
      return StoreResult::NO_TRANSACTION;
   }
   bool success = false;
   db_statement_t *statement = DBPrepareCached(hdb.get(), insert.cstr());
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_id);
      DBBind(statement, 2, DB_SQLTYPE_BIGINT, timestamp);
      DBBind(statement, 3, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, packed, DB_BIND_DYNAMIC);
      success = DBExecutePipelined(statement, nullptr) && DBCommitPipelined(hdb.get(), nullptr);
      success = DBEndPipeline(hdb.get(), nullptr) && success;
   }
   else
   {
      MemFree(packed);
   }
   if (success)
      return StoreResult::STORED;
   DBRollback(hdb.get());
   s_failedInserts++;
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
      LockGuardT<Mutex> lock(m_mutex);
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
      LockGuardT<Mutex> lock(m_mutex);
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
