// Start and stop of the background writers, the data queues and what is
// counted about them. The layout decides the data writers: one per data
// queue in the per-object layout (a target's values always take the same
// queue, so they are written in order), one for the single table, one per
// storage class on TimescaleDB.
#include "db-writer-internal.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-datacoll-housekeeping.h>
#include <ovcore-datacoll-statistics.h>
#include <ovcore-datacoll-storage.h>
#include <ovcore-datacoll.h>
#include <ovcore-kernel-thread-object.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovsrvconsole.h>
#include <ovsrvflags.h>
#include <ovtext.h>
#include <ovunicode-string.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <mutex>
#include <shared_mutex>
#include <string>

static const int MAX_DATA_WRITERS = 64;

DBWriterCounters g_dbWriterCounters;

// Producers, the console and the statistics read the writer list under the
// reader lock, so a stop cannot delete a writer one of them is using: the
// stop takes the list away under the writer lock first.
static IDataWriter *s_writers[MAX_DATA_WRITERS];
static int s_writerCount = 0;
static StorageLayout s_layout = StorageLayout::PerObject; // of the running writers
static std::shared_mutex s_writersLock;
static WritePreferringRWLock s_housekeeperInterlock;
static bool s_housekeeperHoldsInterlock = false;

int RecordsPerTransaction()
{
   return std::max(ConfigReadInt(L"DBWriter.MaxRecordsPerTransaction", 1000), 1);
}

uint32_t MaxTransactionAgeMs()
{
   return static_cast<uint32_t>(std::max(ConfigReadInt(L"DBWriter.MaxTransactionAge", 1000), 1));
}

uint32_t TransactionAgeLeftMs(std::chrono::steady_clock::time_point start, uint32_t maxAgeMs)
{
   auto age = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
   return (age < maxAgeMs) ? static_cast<uint32_t>(maxAgeMs - age) : 0;
}

static void StartDataWriter(void (*body)(IDataWriter *), const wchar_t *storageClass, int preparationThreads)
{
   auto writer = new IDataWriter();
   writer->storageClass = storageClass;
   writer->preparationThreads = preparationThreads;
   writer->thread = ThreadCreateEx(body, writer);
   std::unique_lock<std::shared_mutex> guard(s_writersLock);
   s_writers[s_writerCount++] = writer;
}

static void StartDataWriters()
{
   bool postgres = (g_dbSyntax == DB_SYNTAX_PGSQL || g_dbSyntax == DB_SYNTAX_TSDB);
   int preparationThreads = std::max(ConfigReadInt(L"DBWriter.BackgroundWorkers", 1), 1);
   StorageLayout layout = CurrentStorageLayout();
   {
      std::unique_lock<std::shared_mutex> guard(s_writersLock);
      s_layout = layout;
   }
   switch (layout)
   {
      case StorageLayout::StorageClasses:
         for (int i = 0; i < DCI_STORAGE_CLASS_COUNT; i++)
            StartDataWriter(IDataWriteThreadSingleTable_PostgreSQL, StorageClassName(i), preparationThreads);
         break;
      case StorageLayout::SingleTable:
         if (postgres)
            StartDataWriter(IDataWriteThreadSingleTable_PostgreSQL, nullptr, preparationThreads);
         else
            StartDataWriter(IDataWriteThread, nullptr, 0);
         break;
      case StorageLayout::PerObject:
      {
         int queues = std::clamp(ConfigReadInt(L"DBWriter.DataQueues", 1), 1, MAX_DATA_WRITERS);
         ovlog_debug_tag(DBWRITER_DEBUG_TAG, 1, L"Using %d DCI data write queues", queues);
         for (int i = 0; i < queues; i++)
            StartDataWriter(IDataWriteThread, nullptr, 0);
         break;
      }
   }
}

void StartDBWriter()
{
   static std::once_flag handlerRegistered;
   std::call_once(handlerRegistered, [] { RegisterConfigChangeHandler(L"DBWriter.MaxQueueSize", OnDBWriterMaxQueueSizeChange); });
   g_dbWriterBackPressure = false;
   StartSQLWriter();
   StartRawDataWriter();
   StartDataWriters();
   StartQueueMonitorIfConfigured();
}

// Every record queued before the list was taken away lies before the stop
// markers, so the writers store it before they end.
static void StopDataWriters()
{
   IDataWriter *writers[MAX_DATA_WRITERS];
   int count;
   {
      std::unique_lock<std::shared_mutex> guard(s_writersLock);
      count = s_writerCount;
      std::copy(s_writers, s_writers + count, writers);
      std::fill(s_writers, s_writers + count, nullptr);
      s_writerCount = 0;
   }
   for (int i = 0; i < count; i++)
   {
      IDataWriter *writer = writers[i];
      for (int j = 0; j <= writer->preparationThreads; j++)
         writer->queue.putStopMarker();
      ThreadJoin(writer->thread);
      delete writer;
   }
}

// The SQL writer stops after the data writers, since a data writer hands it
// the removal of a deleted target's data once it has written the target's
// values.
void StopDBWriter()
{
   StopQueueMonitor();
   StopDataWriters();
   StopSQLWriter();
   StopRawDataWriter();
   LogUnsavedAtShutdown();
   ovlog_debug_tag(DBWRITER_DEBUG_TAG, 1, L"All background database writers stopped");
}

// With several queues a target's values always take the same one. The
// caller holds the reader lock of the writer list.
static int WriterIndexFor(uint32_t targetId, int storageClass)
{
   int count = s_writerCount;
   if (count == 0)
      return -1;
   if (s_layout == StorageLayout::StorageClasses)
      return std::clamp(storageClass, 0, count - 1);
   return (count == 1) ? 0 : static_cast<int>(targetId % static_cast<uint32_t>(count));
}

static IDataWriter *WriterFor(uint32_t targetId, int storageClass)
{
   int index = WriterIndexFor(targetId, storageClass);
   return (index >= 0) ? s_writers[index] : nullptr;
}

[[gnu::tls_model("initial-exec")]] static thread_local std::vector<IDataRecord *> *s_heldRecords = nullptr;
// Held records go on in steps of this many: the lock is still taken once
// per step, and a batch of thousands of values does not grow the heap
// (whose growth and shrinking serialise the threads of the process).
static const size_t HELD_RECORDS_STEP = 256;

static void QueueRecord(IDataRecord *record)
{
   if (IsHoldingQueuedValues())
   {
      std::vector<IDataRecord *> &held = ThreadObject(s_heldRecords);
      held.push_back(record);
      if (held.size() >= HELD_RECORDS_STEP)
         HandOverHeldIData();
      return;
   }
   g_dbWriterCounters.idata++;
   std::shared_lock<std::shared_mutex> guard(s_writersLock);
   IDataWriter *writer = WriterFor(record->targetId, record->storageClass);
   if (AreThisThreadsValuesDropped() || writer == nullptr)
   {
      delete record;
      return;
   }
   writer->queue.put(record);
}

// Each writer's records go onto its queue in one step, in their order. One
// writer (or none, or back-pressure) takes the whole list as it is, without
// sorting it.
void HandOverHeldIData()
{
   if (s_heldRecords == nullptr || s_heldRecords->empty())
      return;
   std::vector<IDataRecord *> &records = *s_heldRecords;
   g_dbWriterCounters.idata += records.size();
   {
      std::shared_lock<std::shared_mutex> guard(s_writersLock);
      if (AreThisThreadsValuesDropped() || s_writerCount == 0)
      {
         for (IDataRecord *record : records)
            delete record;
      }
      else if (s_writerCount == 1)
      {
         s_writers[0]->queue.putAll(records);
      }
      else
      {
         std::vector<std::vector<IDataRecord *>> byWriter(static_cast<size_t>(s_writerCount));
         for (IDataRecord *record : records)
            byWriter[static_cast<size_t>(WriterIndexFor(record->targetId, record->storageClass))].push_back(record);
         for (int i = 0; i < s_writerCount; i++)
            s_writers[i]->queue.putAll(byWriter[static_cast<size_t>(i)]);
      }
   }
   records.clear();
}

// The transformed text is made in the record's place (makeText returns it),
// so a value writes it once.
template <typename MakeText>
static IDataRecord *NewValueRecord(int64_t timestamp, uint32_t targetId, uint32_t dciId, int storageClass,
                                   const SampleAttributes *attributes, MakeText makeText)
{
   auto record = new IDataRecord{timestamp, targetId, dciId, storageClass, true, false, SampleAttributes(), makeText(), std::string()};
   if ((attributes != nullptr) && !attributes->isDefault())
   {
      record->hasAttributes = true;
      record->attributes = *attributes;
   }
   return record;
}

void QueueIDataInsert(int64_t timestamp, uint32_t targetId, uint32_t dciId, const wchar_t *rawValue, const wchar_t *transformedValue,
                      int storageClass, const SampleAttributes *attributes)
{
   IDataRecord *record =
       NewValueRecord(timestamp, targetId, dciId, storageClass, attributes, [transformedValue] { return WideToUTF8(transformedValue); });
   // Without a transformation both texts are the same: converted once.
   record->rawIsTransformed = (rawValue != nullptr) && (transformedValue != nullptr) && (wcscmp(rawValue, transformedValue) == 0);
   if (!record->rawIsTransformed)
      record->rawValue = WideToUTF8(rawValue);
   QueueRecord(record);
}

void QueueIDataInsertUtf8(int64_t timestamp, uint32_t targetId, uint32_t dciId, const char *value, int storageClass,
                          const SampleAttributes *attributes)
{
   IDataRecord *record = NewValueRecord(timestamp, targetId, dciId, storageClass, attributes, [value] { return std::string(value); });
   record->rawIsTransformed = true;
   QueueRecord(record);
}

void QueueSampleAttributes(int64_t timestamp, uint32_t targetId, uint32_t dciId, int storageClass, const SampleAttributes &attributes)
{
   QueueRecord(new IDataRecord{timestamp, targetId, dciId, storageClass, false, true, attributes, std::string(), std::string()});
}

// Storage classes spread a target's values over every class writer and keep
// no table per target, and with no writers running nothing is queued for
// it: the statements then go to the SQL queue at once.
void QueueTargetDataRemoval(uint32_t targetId, const std::vector<String> &statements)
{
   {
      std::shared_lock<std::shared_mutex> guard(s_writersLock);
      IDataWriter *writer = (s_layout != StorageLayout::StorageClasses) ? WriterFor(targetId, 0) : nullptr;
      if (writer != nullptr)
      {
         auto record = new IDataRecord{0, targetId, 0, 0, false, false, SampleAttributes(), std::string(), std::string()};
         record->removal = std::make_unique<std::vector<String>>(statements);
         writer->queue.put(record);
         return;
      }
   }
   for (const String &statement : statements)
      QueueSQLRequest(statement);
}

void WriterBarrier::passCopy()
{
   std::lock_guard<std::mutex> guard(m_lock);
   m_remaining--;
   m_passed.notify_all();
}

void WriterBarrier::wait()
{
   std::unique_lock<std::mutex> guard(m_lock);
   m_passed.wait(guard, [this] { return m_remaining <= 0; });
}

void WaitForQueuedValues(uint32_t targetId, int storageClass)
{
   std::shared_ptr<WriterBarrier> barrier;
   {
      std::shared_lock<std::shared_mutex> guard(s_writersLock);
      IDataWriter *writer = WriterFor(targetId, storageClass);
      if (writer == nullptr)
         return;
      int copies = std::max(writer->preparationThreads, 1);
      barrier = std::make_shared<WriterBarrier>(copies);
      for (int i = 0; i < copies; i++)
         writer->queue.put(new IDataRecord{0, targetId, 0, storageClass, false, false, SampleAttributes(), std::string(), std::string(),
                                           nullptr, BarrierCopy(barrier)});
   }
   barrier->wait();
}

// A take locks the queue once for whatever it finds there, not once a
// record: the writer shares the lock with every producing thread. Values
// are counted while the queue still holds them, so that they are never
// missing from the queue size between the queue and the counter.
RecordTake TakeRecords(IDataWriter *writer, size_t limit, std::atomic<int64_t> *counter, uint32_t maxAgeMs)
{
   RecordTake take{{}, false, nullptr, {}};
   std::vector<IDataRecord *> found;
   uint32_t timeout = UINT32_MAX;
   auto countValues = [counter](IDataRecord *const *records, size_t count)
   {
      if (counter != nullptr)
         *counter += static_cast<int64_t>(count) - (records[count - 1]->endsTake() ? 1 : 0);
   };
   while (take.records.size() < limit && take.removal == nullptr && !take.stopped)
   {
      found.clear();
      take.stopped = writer->queue.getAllUntil(
          found, limit - take.records.size(), timeout, [](const IDataRecord *r) { return r->endsTake(); }, countValues);
      if (found.empty() && !take.stopped)
         break;
      for (IDataRecord *record : found)
      {
         if (record->endsTake())
            take.removal.reset(record);
         else
            take.records.emplace_back(record);
      }
      if (timeout == UINT32_MAX)
         take.startedAt = std::chrono::steady_clock::now();
      timeout = std::min(FOLLOW_UP_WAIT_MS, TransactionAgeLeftMs(take.startedAt, maxAgeMs));
   }
   return take;
}

IDataBacklog GetIDataBacklog()
{
   IDataBacklog backlog;
   std::shared_lock<std::shared_mutex> guard(s_writersLock);
   int count = s_writerCount;
   for (int i = 0; i < count; i++)
   {
      // The queue first: a value taken off it meanwhile is already pending.
      uint64_t queued = s_writers[i]->queue.size();
      backlog.held += queued + static_cast<uint64_t>(std::max<int64_t>(s_writers[i]->pending.load(), 0));
      backlog.waiting += queued + static_cast<uint64_t>(std::max<int64_t>(s_writers[i]->staged.load(), 0));
   }
   return backlog;
}

uint64_t GetIDataWriterQueueSize()
{
   return GetIDataBacklog().held;
}

DBWriterRequestCounters GetDBWriterRequestCounters()
{
   return DBWriterRequestCounters{g_dbWriterCounters.idata.load(), g_dbWriterCounters.rawData.load(), g_dbWriterCounters.other.load()};
}

// Target data removals and stop markers are put back in their order: a
// cleared queue must not leave a deleted target's tables behind.
static void DiscardQueuedValues(IDataWriter *writer)
{
   std::vector<IDataRecord *> kept;
   for (IDataRecord *record = writer->queue.get(); record != nullptr; record = writer->queue.get())
   {
      if (record == ObjectQueue<IDataRecord>::stopMarker() || record->removal != nullptr)
         kept.push_back(record);
      else
         delete record;
   }
   for (IDataRecord *record : kept)
   {
      if (record == ObjectQueue<IDataRecord>::stopMarker())
         writer->queue.putStopMarker();
      else
         writer->queue.put(record);
   }
}

void ClearDBWriterData(ServerConsole *console, const wchar_t *component)
{
   if (!ov_wcsicmp(component, L"Counters"))
   {
      g_dbWriterCounters.idata = 0;
      g_dbWriterCounters.rawData = 0;
      g_dbWriterCounters.other = 0;
      console->write(L"Database writer counters cleared\n");
   }
   else if (!ov_wcsicmp(component, L"DataQueue"))
   {
      std::shared_lock<std::shared_mutex> guard(s_writersLock);
      for (int i = 0; i < s_writerCount; i++)
         DiscardQueuedValues(s_writers[i]);
      console->write(L"Database writer data queue cleared\n");
   }
   else
   {
      console->write(L"Invalid DB writer component");
   }
}

DBWriterInterlockGuard::DBWriterInterlockGuard(bool use) : m_held(use && IsServerFlagSet(AF_DBWRITER_HK_INTERLOCK))
{
   if (m_held)
      s_housekeeperInterlock.readLock();
}

DBWriterInterlockGuard::~DBWriterInterlockGuard()
{
   if (m_held)
      s_housekeeperInterlock.unlock();
}

void LockDBWriterForHousekeeper()
{
   if (!IsServerFlagSet(AF_DBWRITER_HK_INTERLOCK))
      return;
   s_housekeeperInterlock.writeLock();
   s_housekeeperHoldsInterlock = true;
}

void UnlockDBWriterForHousekeeper()
{
   if (!s_housekeeperHoldsInterlock)
      return;
   s_housekeeperHoldsInterlock = false;
   s_housekeeperInterlock.unlock();
}
