// The core's half of OpenTelemetry log handling. The receiver module
// decodes OTLP log requests and hands each record to QueueOtelLog; the
// thread "OtelLogProc" runs it through the OpenTelemetry log parser (the
// rule set in the configuration text "OpenTelemetryLogParser"), whose
// matches become events, and the thread "OtelLogWriter" stores it in
// otel_log while "OTLP.Logs.EnableStorage" is on. The state of the parser's
// absence rules is kept in lp_absence_state (parser type 'O').
//
// Each of the two queues holds at most "OTLP.Logs.MaxQueueSize" records
// (default 1 000 000): records from the network arrive faster than a slow
// or fenced database takes them, so what arrives beyond the bound is
// dropped and counted rather than kept until memory runs out.
//
// Thread-safety: QueueOtelLog from any thread; the start and the stop from
// the start-up and shutdown threads; the parser calls from any thread.
#pragma once

#include <ovstrmap.h>

#include <cstdint>
#include <cstdlib>

struct OtelLogRecord
{
   uint32_t nodeId = 0;
   int32_t zoneUIN = 0;
   int64_t timestamp = 0;       // ms since 1970, set by QueueOtelLog
   int64_t originTimestamp = 0; // ms, the record's own time
   int64_t observedTimestamp = 0;
   int32_t severityNumber = 0; // OTLP, 0-24
   uint8_t severity = 0;       // server severity derived by the caller
   wchar_t severityText[32] = L"";
   wchar_t serviceName[128] = L"";
   wchar_t scopeName[128] = L"";
   wchar_t traceId[33] = L"";
   wchar_t spanId[17] = L"";
   uint32_t flags = 0;
   uint32_t droppedAttributesCount = 0;
   wchar_t *body = nullptr; // malloc, owned; may be null
   StringMap attributes;

   OtelLogRecord() = default;
   ~OtelLogRecord() { free(body); }
   OtelLogRecord(const OtelLogRecord &) = delete;
   OtelLogRecord &operator=(const OtelLogRecord &) = delete;
};

// Takes ownership of a record allocated with new.
void QueueOtelLog(OtelLogRecord *record);

// (Re)creates the parser from "OpenTelemetryLogParser"; a reload keeps the
// rules' counters and absence state.
void InitOtelLogParser();
// Configuration change hook for variables under "OTLP.Logs.".
void OnOtelLogStorageSettingChange(const wchar_t *name, const wchar_t *value);
// The periodic absence check, scheduled every 60 s while running; every
// fifth run saves the absence state.
void CheckOtelLogAbsenceRules();

struct OtelLogCounters
{
   uint64_t dropped; // by full queues
   uint64_t refused; // rows the database refused
};
OtelLogCounters GetOtelLogCounters();
