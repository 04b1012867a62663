// The writers of otel_log, run by the thread "OtelLogWriter": on
// PostgreSQL one COPY per transaction, on TimescaleDB pipelined multi-row
// inserts, on other databases one prepared insert per record. Record values
// are never SQL text: bound as parameters, or escaped data of the COPY
// stream. On PostgreSQL a failure aborts the transaction, so a failed
// transaction is written again statement by statement in savepoints, the
// rows of a failed statement one by one, and only the rows refused on their
// own are lost; those are counted and logged.
#pragma once

#include "otel-log-queue.h"

#include <ovstring.h>

#include <atomic>
#include <cstdint>

// The next free id of otel_log; only the writer takes from it.
extern std::atomic<uint64_t> g_otelLogNextId;

// Records per transaction for statements of recordsPerStatement rows: at
// least one statement and a whole number of them.
int OtelLogRecordsPerTransaction(int recordsPerStatement, int recordsPerTransaction);
// The insert of rows records with a placeholder per value, in the form of
// the dialect.
String OtelLogInsertStatement(int rows, int syntax);

void OtelLogBatchingWriter(OtelLogQueue *queue);
void OtelLogPreparedWriter(OtelLogQueue *queue);
uint64_t GetOtelLogRefusedRowCount();
