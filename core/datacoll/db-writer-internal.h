// Inside of the background database writers: the records on the data
// queues, the data writers, and the pieces their threads share.
#pragma once

#include "ovcore-datacoll-storage.h"
#include "ovcore-datacoll-writer.h"
#include "ovcore-kernel-writer-retry.h"

#include <ovdb.h>
#include <ovqueue.h>
#include <ovthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

inline constexpr wchar_t DBWRITER_DEBUG_TAG[] = L"db.writer";
// How long a writer waits for one more record before it writes what it has.
inline constexpr uint32_t FOLLOW_UP_WAIT_MS = 500;
// Whether the values the calling thread queues now are dropped: under
// back-pressure, unless it serves an admitted request (ValueAdmission).
bool AreThisThreadsValuesDropped();
// "DBWriter.MaxQueueSize" when unset: values queued at about 200 bytes
// each, a few seconds of what the writers store.
inline constexpr int64_t DEFAULT_DBWRITER_MAX_QUEUE_SIZE = 1000000;

// "DBWriter.MaxTransactionAge": the milliseconds from a transaction's first
// record to its close, at least 1, so that a trickle of values, each coming
// within the follow-up wait, cannot keep a transaction open (and its values
// lost to a crash) until it is full.
uint32_t MaxTransactionAgeMs();
// The milliseconds left of that age for records taken since start; 0 once
// it is reached.
uint32_t TransactionAgeLeftMs(std::chrono::steady_clock::time_point start, uint32_t maxAgeMs);

// A point in a data writer's queue that a cache reload waits for. Each
// thread that takes from the queue takes one copy of it and no further
// record until it has passed, and a copy passes when it is deleted, which
// happens only once the records taken before it are written (or dropped
// with the queue); so the barrier has passed once everything queued before
// it is written.
class WriterBarrier
{
 public:
   explicit WriterBarrier(int copies) : m_remaining(copies) {}
   void passCopy();
   void wait();

 private:
   std::mutex m_lock;
   std::condition_variable m_passed;
   int m_remaining;
};

// A barrier copy's share, passed when the record holding it goes.
struct BarrierCopy
{
   std::shared_ptr<WriterBarrier> barrier;

   BarrierCopy() = default;
   explicit BarrierCopy(std::shared_ptr<WriterBarrier> b) : barrier(std::move(b)) {}
   BarrierCopy(BarrierCopy &&) = default;
   BarrierCopy &operator=(BarrierCopy &&) = delete;
   ~BarrierCopy()
   {
      if (barrier != nullptr)
         barrier->passCopy();
   }
};

// One collected value (valueRow) and/or its sample attributes. Texts are
// converted to UTF-8 by the producer, so the writers bind them as they are;
// a raw value that is the transformed one is kept once (rawIsTransformed).
// A record with removal set carries no value: it is the data removal of its
// deleted target, queued behind the target's values. A record with a
// barrier copy carries nothing else; like a removal it ends a take.
// Records are carved from blocks of their own (db-writer-record-blocks.cpp).
struct IDataRecord final
{
   int64_t timestamp;
   uint32_t targetId;
   uint32_t dciId;
   int storageClass;
   bool valueRow;
   bool hasAttributes;
   SampleAttributes attributes;
   std::string transformedValue;
   std::string rawValue;
   std::unique_ptr<std::vector<String>> removal = nullptr;
   BarrierCopy barrierCopy = BarrierCopy();
   bool rawIsTransformed = false;

   const std::string &raw() const { return rawIsTransformed ? transformedValue : rawValue; }

   bool endsTake() const { return removal != nullptr || barrierCopy.barrier != nullptr; }

   static void *operator new(size_t size);
   static void operator delete(void *record);
};

// Blocks of records taken from the heap and not given back to it.
uint64_t RecordBlocksAllocated();

using IDataRecordList = std::vector<std::unique_ptr<IDataRecord>>;

// A data writer thread and its queue. Class writers (TimescaleDB) write
// their storage class's table; pending counts records taken off the queue
// by the PostgreSQL writer's preparation threads and not yet written.
// removedTargets, the deleted targets whose data the writer has had
// removed, is the writer thread's own.
struct IDataWriter
{
   THREAD thread = INVALID_THREAD_HANDLE;
   ObjectQueue<IDataRecord> queue{4096, Ownership::True};
   const wchar_t *storageClass = nullptr;
   int preparationThreads = 0;
   std::atomic<int64_t> pending{0};
   // Of the pending values, those cut into statement blocks that no write
   // has taken yet: they wait as the queued ones do.
   std::atomic<int64_t> staged{0};
   std::unordered_set<uint32_t> removedTargets;
};

// The next records of the writer's queue in order, up to limit: the first
// waited for without end, each further one for FOLLOW_UP_WAIT_MS, and once
// maxAgeMs have passed since the first came (startedAt) only those already
// queued. stopped
// tells that a stop marker ended the take, removal that a target's data
// removal or a barrier copy did; records taken before either are kept. Each value record
// taken is counted in counter when one is given.
struct RecordTake
{
   IDataRecordList records;
   bool stopped;
   std::unique_ptr<IDataRecord> removal;
   std::chrono::steady_clock::time_point startedAt;
};
RecordTake TakeRecords(IDataWriter *writer, size_t limit, std::atomic<int64_t> *counter, uint32_t maxAgeMs);

// Drops, counts and logs the records of targets the writer has removed the
// data of; returns how many went.
size_t DiscardValuesOfRemovedTargets(IDataWriter *writer, IDataRecordList &records);
// Called once every record queued before the removal is written: from now
// on the writer discards the target's values, and the removal's statements
// go to the SQL queue. A barrier copy passes by itself when deleted.
void RunTargetDataRemoval(IDataWriter *writer, const IDataRecord &removal);

// Per-object and single-table writer of every database but PostgreSQL.
void IDataWriteThread(IDataWriter *writer);
// How many records that writer takes for its next transaction: floor, or
// what it stores in half of maxAgeMs at rowsPerSecond, up to a bound.
size_t TakeLimitForRate(size_t floor, double rowsPerSecond, uint32_t maxAgeMs);
// A transaction's rows grouped per table (the target, in the per-object
// layout) and ordered by item and time, in queue order where those are equal.
void OrderRowsByKey(std::vector<const IDataRecord *> &rows, StorageLayout layout);
// Multi-row writer of PostgreSQL and TimescaleDB in the shared layouts.
void IDataWriteThreadSingleTable_PostgreSQL(IDataWriter *writer);

// "DBWriter.MaxRecordsPerTransaction", at least 1.
int RecordsPerTransaction();

// Takes the interlock as reader for one transaction when the server uses it.
class DBWriterInterlockGuard
{
 public:
   explicit DBWriterInterlockGuard(bool use);
   ~DBWriterInterlockGuard();
   DBWriterInterlockGuard(const DBWriterInterlockGuard &) = delete;
   DBWriterInterlockGuard &operator=(const DBWriterInterlockGuard &) = delete;

 private:
   bool m_held;
};

// How the rows of a batch meet the database. In a transaction on
// PostgreSQL (an explicit one, or the implicit one of a pipeline sent
// without a begin) one failed statement aborts the transaction, so there a fast
// pass gives up at the first failure and the batch is written again
// carefully: every statement in a savepoint, a failed one again row by row.
// Elsewhere (and outside a transaction) a failed statement costs only
// itself, so its rows are tried one by one at once.
// A fast pass in a transaction sent in one pipeline with its begin and
// commit (inCallersPipeline) leaves the pipeline open; otherwise its
// pipeline ends with the pass.
struct RowWriteMode
{
   bool inTransaction;
   bool careful;
   bool inCallersPipeline = false;
};

// Inserts the value rows (in runs of one table, up to rowsPerStatement rows
// a statement) and then the attribute rows of the records. False only when
// a fast pass in a transaction met a failure; refused rows are counted and
// logged. A pipelined fast pass left open is judged by the pipeline's end.
bool InsertRecords(db_handle_t *hdb, const IDataRecord *const *records, size_t count, int rowsPerStatement, RowWriteMode mode);

// The records of each transaction in turn on a writer's connection, each
// begun again until it succeeds; where the transactions can go in one
// pipeline, they do. False when the node was fenced first; values given up
// in the shutdown are counted as not saved, and the writer goes on, so that
// the rest of its queue is counted too.
bool WriteRecordsInTransactions(const std::vector<std::vector<const IDataRecord *>> &transactions, int rowsPerStatement);

// A failed statement leaves the transaction usable everywhere but on PostgreSQL.
inline bool TransactionSurvivesErrors()
{
   return g_dbSyntax != DB_SYNTAX_PGSQL && g_dbSyntax != DB_SYNTAX_TSDB;
}

// Runs a write (true on success, its error text in errorText) in a
// savepoint when asked, so that its failure leaves the transaction usable.
bool WriteInSavepoint(db_handle_t *hdb, bool savepoint, wchar_t *errorText, const std::function<bool()> &write);

// Counts and logs a row the database refused.
void CountRefusedRow(const wchar_t *what, uint32_t dciId, int64_t timestamp, const wchar_t *errorText);

// What the writers dropped after giving up in the shutdown.
struct DBWriterUnsaved
{
   std::atomic<uint64_t> values{0};
   std::atomic<uint64_t> rawValues{0};
   std::atomic<uint64_t> sqlRequests{0};
};
extern DBWriterUnsaved g_dbWriterUnsaved;
// Adds what a write given up drops; a fenced node drops what it holds by
// design, uncounted.
void CountUnsaved(std::atomic<uint64_t> *counter, size_t count);
// Logs the counts as an error, when any, and resets them.
void LogUnsavedAtShutdown();


inline std::vector<const IDataRecord *> RecordPointers(const IDataRecordList &records)
{
   std::vector<const IDataRecord *> pointers;
   pointers.reserve(records.size());
   for (const auto &r : records)
      pointers.push_back(r.get());
   return pointers;
}

// Requests handled since start or the last CLEAR DBWRITER Counters.
struct DBWriterCounters
{
   std::atomic<uint64_t> idata{0};
   std::atomic<uint64_t> rawData{0};
   std::atomic<uint64_t> other{0};
};
extern DBWriterCounters g_dbWriterCounters;

// Whether the calling thread holds what it queues (QueuedValueBatch), and
// the hand-overs of what it held.
bool IsHoldingQueuedValues();
void HandOverHeldIData();
void HandOverHeldRawData();

// The data writers' values: held (queued or in hand, what
// GetIDataWriterQueueSize counts) and, of those, waiting for a write to
// take them.
struct IDataBacklog
{
   uint64_t held = 0;
   uint64_t waiting = 0;
};
IDataBacklog GetIDataBacklog();

// Set by the queue monitor while the data queues are over their bound.
extern std::atomic<bool> g_dbWriterBackPressure;

// Values the data writers have taken off their queues and are done with
// (written, refused or discarded), so that the queue monitor can tell how
// fast they store.
extern std::atomic<uint64_t> g_idataValuesSettled;
// Ends the count of records the writer had in hand as pending.
inline void SettlePending(IDataWriter *writer, int64_t count)
{
   writer->pending -= count;
   g_idataValuesSettled += static_cast<uint64_t>(count);
}

// The backlog the monitor holds the data queues to: maxQueueSize (not 0),
// and, when the writers stored without a pause between two looks (they
// settled less than the backlog at the first), no more than they store in
// maxAgeMs at that rate, so that a value answered as accepted waits in the
// queue for about the transaction age at most. A writer held by a failing
// database stores nothing and leaves the count bound alone.
struct WriterProgress
{
   int64_t backlog = 0; // values queued and in hand
   uint64_t settled = 0;
   std::chrono::steady_clock::time_point at;
};
int64_t BacklogBound(int64_t maxQueueSize, const WriterProgress &start, const WriterProgress &end, uint32_t maxAgeMs);

// What a receiver's request is weighed against: the values waiting for a
// write stay under what the writers store in maxAgeMs, at the rate they
// settled values over the samples' busy intervals (those that began with
// values held), and never under floor, a writer's smallest take, so that
// one take always fits and a held writer is not starved of its next. With
// no busy interval among the samples nothing bounds the waiting values but
// the count. So a value answered as accepted waits about the age for a
// write, also when a flood follows a lull or the database slows down.
struct WriterSample
{
   std::chrono::steady_clock::time_point at;
   uint64_t settled = 0;
   bool busy = false; // values held when taken
};
inline constexpr int64_t NO_WAITING_BOUND = INT64_MAX;
int64_t WaitingBound(const std::deque<WriterSample> &samples, uint32_t maxAgeMs, int64_t floor);

void StartSQLWriter();
// Writes everything queued before returning.
void StopSQLWriter();
void StartRawDataWriter();
// Flushes the pending raw values once more (unless fenced) before returning.
void StopRawDataWriter();
void StartQueueMonitorIfConfigured();
void StopQueueMonitor();
