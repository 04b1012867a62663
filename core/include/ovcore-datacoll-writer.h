// The background database writers. Collection threads never wait for the
// database: collected values, the last raw value of each item and
// single-statement maintenance writes are queued here and written in
// batches by writer threads (see ovcore-datacoll-storage.h for where
// values go):
//
//   "DBWriter"        queued SQL requests in queue order, those waiting
//                     together in one transaction (on PostgreSQL sent as
//                     one pipeline)
//   "DBWriter/IData"  collected values and sample attributes, one thread
//                     per data queue; on PostgreSQL fed multi-row blocks by
//                     "DBWriter/QPrep" threads
//   "DBWriter/RData"  the latest raw value per item, flushed periodically
//   "DBQueueMonitor"  sheds new values while the data queues exceed
//                     "DBWriter.MaxQueueSize" (events 104 and 105)
//
// A deleted target's data goes only once everything queued for it before
// is written: its removal waits in the target's data queue behind its
// values, and the target's values that come after it are discarded, so
// that no batch meets a table that is gone.
//
// Nothing queued is lost by a failing row: a row the database refuses is
// counted, logged and left out, the rest of its batch is written; a
// repeated item and timestamp is skipped. A transaction that cannot be
// begun, or a SQLite database still busy after the driver's time-out, is
// retried until it succeeds, the node is fenced, or the shutdown has waited
// for the database for a bounded time (ovcore-kernel-writer-retry.h).
//
// Thread-safety: the queue calls from any thread; they copy what they are
// given and never block on the database.
#pragma once

#include "ovcore-datacoll-sample-attributes.h"

#include <ovstring.h>

#include <cstdint>
#include <vector>

class ServerConsole;

void QueueSQLRequest(const wchar_t *query);
// sqlTypes are DB_SQLTYPE_* codes; a null value binds NULL.
void QueueSQLRequest(const wchar_t *query, int count, const int *sqlTypes, const wchar_t *const *values);

// A value of a single-value item (attributes may be null); dropped while
// the queues are over their bound.
void QueueIDataInsert(int64_t timestamp, uint32_t targetId, uint32_t dciId, const wchar_t *rawValue, const wchar_t *transformedValue,
                      int storageClass, const SampleAttributes *attributes);
// The same for a value whose raw and transformed texts are one text, given
// in UTF-8 already.
void QueueIDataInsertUtf8(int64_t timestamp, uint32_t targetId, uint32_t dciId, const char *value, int storageClass,
                          const SampleAttributes *attributes);
// Attributes of a sample without a value (quality SAMPLE_QUALITY_NO_VALUE).
void QueueSampleAttributes(int64_t timestamp, uint32_t targetId, uint32_t dciId, int storageClass, const SampleAttributes &attributes);

// The item's row in raw_dci_values; the latest update before a flush wins,
// a delete replaces a pending update.
void QueueRawDciDataUpdate(int64_t timestamp, uint32_t dciId, const wchar_t *rawValue, const wchar_t *transformedValue,
                           int64_t cacheTimestamp, bool anomalyDetected);
void QueueRawDciDataDelete(uint32_t dciId);

// While one lives on a thread, the values and raw values that thread queues
// are held and handed to the writers together, values a few hundred at a
// time and the rest when the outermost batch ends: one lock of each queue
// per step instead of one per value, for a thread that queues thousands of
// values in a row (a bulk message of cached values).
class QueuedValueBatch
{
 public:
   QueuedValueBatch();
   ~QueuedValueBatch();
   QueuedValueBatch(const QueuedValueBatch &) = delete;
   QueuedValueBatch &operator=(const QueuedValueBatch &) = delete;
};

// SQL requests that remove a deleted target's collected data (its tables
// dropped, its rows in the shared tables deleted), queued once the target's
// data writer has written what was queued for it before this call; later
// values of the target are discarded. Never dropped under back-pressure.
void QueueTargetDataRemoval(uint32_t targetId, const std::vector<String> &statements);

// Returns once the data writer of the target's values has written every
// value queued for it before the call (at once when no writer runs).
void WaitForQueuedValues(uint32_t targetId, int storageClass);

// Console CLEAR DBWRITER: "Counters" or "DataQueue".
void ClearDBWriterData(ServerConsole *console, const wchar_t *component);

// Rows the database refused since start, each also logged.
uint64_t GetDBWriterRefusedRowCount();
// Values of deleted targets discarded since start.
uint64_t GetDBWriterDiscardedValueCount();

// True while new values are dropped at the door because the data queues
// are over "DBWriter.MaxQueueSize"; a receiver that can refuse a value
// instead tells its client to send it again.
bool AreNewValuesDropped();

// A receiver's request, admitted when the values are not dropped at its
// start: every value its thread queues while it lives is then queued even
// if the bound is passed meanwhile, since the answer promises them all.
class ValueAdmission
{
 public:
   ValueAdmission();
   ~ValueAdmission();
   ValueAdmission(const ValueAdmission &) = delete;
   ValueAdmission &operator=(const ValueAdmission &) = delete;

   bool granted() const { return m_granted; }

 private:
   bool m_granted;
};

// Configuration change handler of "DBWriter.MaxQueueSize".
void OnDBWriterMaxQueueSizeChange(const wchar_t *name, const wchar_t *value);

// The housekeeper's side of the interlock (with AF_DBWRITER_HK_INTERLOCK):
// while held, no data writer is inside a transaction.
void LockDBWriterForHousekeeper();
void UnlockDBWriterForHousekeeper();
