// The writer of otel_log, run by the thread "OtelLogWriter" as every log
// table writer runs (log-table-writer.h); the refused rows are counted.
#pragma once

#include "otel-log-queue.h"

#include <ovstring.h>

#include <atomic>
#include <cstdint>

// The next free id of otel_log; only the writer takes from it.
extern std::atomic<uint64_t> g_otelLogNextId;

// The insert of rows records with a placeholder per value, in the form of
// the dialect.
String OtelLogInsertStatement(int rows, int syntax);

void OtelLogWriter(OtelLogQueue *queue);
uint64_t GetOtelLogRefusedRowCount();
