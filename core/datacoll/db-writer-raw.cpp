// The raw data writer "DBWriter/RData": the latest raw and transformed
// value of each item waits in a map (a newer one replaces it) and is
// written to raw_dci_values every "DBWriter.RawDataFlushInterval" seconds,
// so an item polled every second costs one UPDATE per interval. The writer
// only updates and deletes rows; the row of an item is made when the item
// is saved. An entry the database refuses costs only itself.
#include "db-writer-internal.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-datacoll-statistics.h>
#include <ovcore-kernel-ha.h>
#include <ovcore-kernel-thread-object.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovthreadpool.h>

#include <algorithm>
#include <iterator>
#include <unordered_map>

static const uint64_t ESTIMATED_ENTRY_SIZE = 96;

namespace
{
struct RawDataEntry
{
   uint32_t dciId;
   int64_t lastPollTime;
   int64_t cacheTimestamp;
   bool anomalyDetected;
   bool deleted;
   // Most items store a value as it came: then the raw text is both.
   bool transformedIsRaw;
   std::wstring rawValue;
   std::wstring transformedValue;

   const std::wstring &transformed() const { return transformedIsRaw ? rawValue : transformedValue; }
};

// Entries in the order items first appeared since the last flush (a
// flush takes the shards one after the other). A thread queueing a bulk
// message's values meets the same few items over and over: the slot of an
// item's recent position answers most lookups without the hash map, and a
// stale slot is told by the entry it points at (an item has one entry).
struct RawDataBatch
{
   static constexpr size_t RECENT_SLOTS = 256;

   std::vector<RawDataEntry> entries;
   std::unordered_map<uint32_t, size_t> index;
   uint32_t recent[RECENT_SLOTS] = {};

   RawDataEntry &entryOf(uint32_t dciId)
   {
      uint32_t slot = recent[dciId % RECENT_SLOTS];
      if (slot < entries.size() && entries[slot].dciId == dciId) [[likely]]
         return entries[slot];
      return entryNotRecent(dciId);
   }

   [[gnu::noinline]] RawDataEntry &entryNotRecent(uint32_t dciId)
   {
      auto found = index.find(dciId);
      size_t position = (found != index.end()) ? found->second : entries.size();
      if (found == index.end())
      {
         index.emplace(dciId, position);
         entries.push_back(RawDataEntry{dciId, 0, 0, false, false, false, {}, {}});
      }
      recent[dciId % RECENT_SLOTS] = static_cast<uint32_t>(position);
      return entries[position];
   }
};
} // namespace

// The pending entries are spread over shards by item, each under a lock of
// its own: every collected value passes here, and one lock for all of them
// held the collector's workers up behind whichever of them the scheduler
// took off its core while it held it. An item's entry is always in the same
// shard, so its latest update or delete still wins.
static constexpr size_t PENDING_SHARDS = 64;

namespace
{
struct PendingShard
{
   FastMutex lock;
   RawDataBatch batch;
};
} // namespace

static PendingShard s_pending[PENDING_SHARDS];
static std::atomic<int64_t> s_inFlight{0};
static Condition s_stop(true);
static THREAD s_rawWriter = INVALID_THREAD_HANDLE;

// What a thread holding its queued values (QueuedValueBatch) has queued;
// its entries replace the pending ones whole when handed over.
[[gnu::tls_model("initial-exec")]] static thread_local RawDataBatch *s_held = nullptr;
[[gnu::tls_model("initial-exec")]] static thread_local uint64_t s_heldRequests = 0;

static PendingShard &ShardOf(uint32_t dciId)
{
   return s_pending[dciId % PENDING_SHARDS];
}

static void UpdateEntry(RawDataEntry &entry, int64_t timestamp, const wchar_t *rawValue, const wchar_t *transformedValue,
                        int64_t cacheTimestamp, bool anomalyDetected)
{
   entry.lastPollTime = timestamp;
   entry.cacheTimestamp = cacheTimestamp;
   entry.anomalyDetected = anomalyDetected;
   entry.deleted = false;
   entry.rawValue = (rawValue != nullptr) ? rawValue : L"";
   entry.transformedIsRaw = (transformedValue == rawValue);
   if (!entry.transformedIsRaw)
      entry.transformedValue = (transformedValue != nullptr) ? transformedValue : L"";
}

void QueueRawDciDataUpdate(int64_t timestamp, uint32_t dciId, const wchar_t *rawValue, const wchar_t *transformedValue,
                           int64_t cacheTimestamp, bool anomalyDetected)
{
   if (IsHoldingQueuedValues())
   {
      s_heldRequests++;
      UpdateEntry(ThreadObject(s_held).entryOf(dciId), timestamp, rawValue, transformedValue, cacheTimestamp, anomalyDetected);
      return;
   }
   g_dbWriterCounters.rawData++;
   PendingShard &shard = ShardOf(dciId);
   LockGuardT<FastMutex> guard(shard.lock);
   UpdateEntry(shard.batch.entryOf(dciId), timestamp, rawValue, transformedValue, cacheTimestamp, anomalyDetected);
}

void QueueRawDciDataDelete(uint32_t dciId)
{
   if (IsHoldingQueuedValues())
   {
      s_heldRequests++;
      ThreadObject(s_held).entryOf(dciId).deleted = true;
      return;
   }
   g_dbWriterCounters.rawData++;
   PendingShard &shard = ShardOf(dciId);
   LockGuardT<FastMutex> guard(shard.lock);
   shard.batch.entryOf(dciId).deleted = true;
}

void HandOverHeldRawData()
{
   if (s_held == nullptr || s_held->entries.empty())
      return;
   g_dbWriterCounters.rawData += s_heldRequests;
   s_heldRequests = 0;
   for (RawDataEntry &entry : s_held->entries)
   {
      PendingShard &shard = ShardOf(entry.dciId);
      LockGuardT<FastMutex> guard(shard.lock);
      shard.batch.entryOf(entry.dciId) = std::move(entry);
   }
   s_held->entries.clear();
   s_held->index.clear();
}

uint64_t GetRawDataWriterQueueSize()
{
   size_t pending = 0;
   for (PendingShard &shard : s_pending)
   {
      LockGuardT<FastMutex> guard(shard.lock);
      pending += shard.batch.entries.size();
   }
   return pending + static_cast<uint64_t>(std::max<int64_t>(s_inFlight.load(), 0));
}

uint64_t GetRawDataWriterMemoryUsage()
{
   return GetRawDataWriterQueueSize() * ESTIMATED_ENTRY_SIZE;
}

namespace
{
// The raw writer's two statements, prepared once per connection and kept
// with it, since every flush runs them again.
class RawDataStatements
{
 public:
   explicit RawDataStatements(db_handle_t *hdb)
       : m_update(DBPrepareCached(hdb, L"UPDATE raw_dci_values SET raw_value=?,transformed_value=?,last_poll_time=?,cache_timestamp=?,"
                                       L"anomaly_detected=? WHERE item_id=?")),
         m_delete(DBPrepareCached(hdb, L"DELETE FROM raw_dci_values WHERE item_id=?"))
   {
   }

   // Pipelined, the statement is only sent; its outcome comes with the
   // pipeline's.
   bool save(const RawDataEntry &entry, bool pipelined, wchar_t *errorText)
   {
      if (entry.deleted)
      {
         if (m_delete == nullptr)
            return false;
         DBBind(m_delete, 1, DB_SQLTYPE_INTEGER, entry.dciId);
         return execute(m_delete, pipelined, errorText);
      }
      if (m_update == nullptr)
         return false;
      DBBind(m_update, 1, DB_SQLTYPE_VARCHAR, entry.rawValue.c_str(), DB_BIND_STATIC);
      DBBind(m_update, 2, DB_SQLTYPE_VARCHAR, entry.transformed().c_str(), DB_BIND_STATIC);
      DBBind(m_update, 3, DB_SQLTYPE_BIGINT, entry.lastPollTime);
      DBBind(m_update, 4, DB_SQLTYPE_BIGINT, entry.cacheTimestamp);
      DBBind(m_update, 5, DB_SQLTYPE_VARCHAR, entry.anomalyDetected ? L"1" : L"0", DB_BIND_STATIC);
      DBBind(m_update, 6, DB_SQLTYPE_INTEGER, entry.dciId);
      return execute(m_update, pipelined, errorText);
   }

 private:
   static bool execute(db_statement_t *stmt, bool pipelined, wchar_t *errorText)
   {
      return pipelined ? DBExecutePipelined(stmt, errorText) : ExecuteWithRetry(stmt, errorText);
   }

   db_statement_t *m_update;
   db_statement_t *m_delete;
};
} // namespace

// Entries in the open transaction, as the value writers write their rows: a
// failed statement costs only its entry, which is refused; where it would
// abort the transaction (PostgreSQL) the fast pass gives up instead, and
// the caller writes the entries again carefully, a savepoint each. There
// the fast pass goes into the transaction's pipeline, so that a batch of
// updates costs one round trip.
static bool SaveEntries(db_handle_t *hdb, RawDataStatements &statements, const RawDataEntry *entries, size_t count, bool careful)
{
   bool isolate = !TransactionSurvivesErrors();
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT];
   for (size_t i = 0; i < count; i++)
   {
      if (WriteInSavepoint(hdb, isolate && careful, errorText, [&] { return statements.save(entries[i], isolate && !careful, errorText); }))
         continue;
      if (isolate && !careful)
         return false;
      CountRefusedRow(L"raw value", entries[i].dciId, entries[i].lastPollTime, errorText);
   }
   return true;
}

// Entries left unwritten by a fenced node, or given up in the shutdown.
static void DropEntries(size_t count)
{
   CountUnsaved(&g_dbWriterUnsaved.rawValues, count);
   s_inFlight -= static_cast<int64_t>(count);
}

// Transactions of up to recordsPerTransaction entries, each begun again
// until it succeeds; a fenced node writes nothing more, and what is given
// up in the shutdown is counted.
static void SaveRawDciDataBatch(const RawDataBatch &batch, size_t recordsPerTransaction)
{
   const std::vector<RawDataEntry> &entries = batch.entries;
   WriterConnection db;
   db_handle_t *hdb = db.get();
   if (hdb == nullptr)
   {
      DropEntries(entries.size());
      return;
   }
   RawDataStatements statements(hdb);
   for (size_t start = 0; start < entries.size(); start += recordsPerTransaction)
   {
      size_t count = std::min(recordsPerTransaction, entries.size() - start);
      if (!WriteBatchInTransaction(
              hdb, [&](bool careful) { return SaveEntries(hdb, statements, &entries[start], count, careful); },
              !TransactionSurvivesErrors()))
      {
         DropEntries(entries.size() - start);
         return;
      }
      s_inFlight -= static_cast<int64_t>(count);
   }
}

static void FlushRawDciData(ThreadPool *pool, size_t recordsPerTransaction)
{
   auto batch = std::make_shared<RawDataBatch>();
   for (PendingShard &shard : s_pending)
   {
      RawDataBatch taken;
      {
         LockGuardT<FastMutex> guard(shard.lock);
         std::swap(taken, shard.batch);
         s_inFlight += static_cast<int64_t>(taken.entries.size());
      }
      std::move(taken.entries.begin(), taken.entries.end(), std::back_inserter(batch->entries));
   }
   if (batch->entries.empty())
   {
      ovlog_debug_tag(DBWRITER_DEBUG_TAG, 7, L"Empty raw data batch, skipping write cycle");
      return;
   }
   ovlog_debug_tag(DBWRITER_DEBUG_TAG, 7, L"%d records in raw data batch", static_cast<int>(batch->entries.size()));
   if (pool != nullptr)
      ThreadPoolExecuteTask(pool, [batch, recordsPerTransaction] { SaveRawDciDataBatch(*batch, recordsPerTransaction); });
   else
      SaveRawDciDataBatch(*batch, recordsPerTransaction);
}

static void RawDataWriterThread()
{
   ThreadSetName("DBWriter/RData");
   size_t recordsPerTransaction = static_cast<size_t>(RecordsPerTransaction());
   int interval = std::max(ConfigReadInt(L"DBWriter.RawDataFlushInterval", 30), 1);
   int degree = ConfigReadInt(L"DBWriter.UpdateParallelismDegree", 1);
   ThreadPool *pool = (degree >= 2) ? ThreadPoolCreate(L"DBWRITE/RAW", degree, degree) : nullptr;
   ovlog_debug_tag(DBWRITER_DEBUG_TAG, 1, L"Raw DCI data flush interval is %d seconds (%d writer%ls)", interval,
                   (pool != nullptr) ? degree : 1, (pool != nullptr) ? L"s" : L"");
   bool fenced = false;
   while (!s_stop.wait(static_cast<uint32_t>(interval) * 1000))
   {
      fenced = HACheckFence();
      if (fenced)
         break;
      FlushRawDciData(pool, recordsPerTransaction);
   }
   if (!fenced && !HACheckFence())
      FlushRawDciData(pool, recordsPerTransaction);
   if (pool != nullptr)
      ThreadPoolDestroy(pool);
   ovlog_debug_tag(DBWRITER_DEBUG_TAG, 1, L"Raw DCI data writer stopped");
}

void StartRawDataWriter()
{
   s_stop.reset();
   s_rawWriter = ThreadCreateEx(RawDataWriterThread);
}

// The writer ends on its own stop signal rather than the process's, so
// that its last flush comes after every producer has stopped.
void StopRawDataWriter()
{
   s_stop.set();
   ThreadJoin(s_rawWriter);
   s_rawWriter = INVALID_THREAD_HANDLE;
}
