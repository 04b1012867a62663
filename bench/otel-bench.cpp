// OpenTelemetry log records through QueueOtelLog on PostgreSQL: the
// processing thread matches each against 50 rules and the writer stores it
// in otel_log, beside COPY of the same rows through raw libpq in the same
// run. Two loads: 50,000 records a second offered for six seconds, with the
// depth of both queues sampled every 250 ms (printed to standard error) and
// the rate at which the records were written; and the same records queued
// at once, the receiver's capacity, whose rate over COPY's is the ratio.
// The goals: at least 20,000 records a second sustained, at least 0.5 of
// COPY.
//
// PostgreSQL: ORVANE_BENCH_PG_ENV names an env file of scripts/pg-test-server.sh;
// without it the bench starts its own server with that script and stops it
// at the end.
#include "bench-receiver-database.h"

#include <ovcore-comm-otel.h>
#include <ovcore-comm-queues.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-server.h>
#include <ovthreadpool.h>


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

static constexpr int RECORDS = 300000;
static constexpr int OFFERED_PER_SECOND = 50000;
static constexpr int RULES = 50;
static constexpr int64_t BASE_MS = 1700000000000;

namespace
{
struct Row
{
   uint32_t nodeId;
   int64_t timestamp;
   std::string body;
   std::string service;
   std::string traceId;
   std::string spanId;
   std::wstring wideBody;
   std::wstring wideService;
   std::wstring wideTraceId;
   std::wstring wideSpanId;
};

std::wstring Wide(const std::string &text)
{
   return std::wstring(text.begin(), text.end());
}

std::string Hex(uint64_t value, int digits)
{
   char text[17];
   snprintf(text, sizeof(text), "%0*llx", digits, static_cast<unsigned long long>(value));
   return text;
}

// One record in a hundred is a server error, which the first rule matches.
const std::vector<Row> &Rows()
{
   static std::vector<Row> rows = [] {
      std::vector<Row> v;
      v.reserve(RECORDS);
      for (int i = 0; i < RECORDS; i++)
      {
         std::string body = "GET /api/v1/items/" + std::to_string(i) + " took " + std::to_string(i % 97) +
                            " ms status=" + ((i % 100 == 0) ? "500" : "200") + " user=user" + std::to_string(i % 31);
         std::string service = "service-" + std::to_string(i % 20);
         std::string traceId = Hex(0x5a5a5a5a00000000ull + i, 16) + Hex(i, 16);
         std::string spanId = Hex(i * 7919ull, 16);
         v.push_back(Row{static_cast<uint32_t>(i % 500) + 1000, BASE_MS + i, body, service, traceId, spanId, Wide(body), Wide(service),
                         Wide(traceId), Wide(spanId)});
      }
      return v;
   }();
   return rows;
}

std::wstring Rules()
{
   return BenchParserRules(L"otel", L"<rule name=\"errors\"><match>status=5\\d\\d user=(?&lt;user&gt;\\w+)</match><event>100000</event></rule>",
                           RULES);
}

const char ATTRIBUTES[] = "{\"http.method\":\"GET\",\"http.route\":\"/api/v1/items\",\"host.name\":\"web-1\"}";

OtelLogRecord *Record(const Row &row)
{
   auto record = new OtelLogRecord();
   record->nodeId = row.nodeId;
   record->originTimestamp = row.timestamp;
   record->observedTimestamp = row.timestamp;
   record->severityNumber = 9;
   record->severity = 0;
   wcscpy(record->severityText, L"INFO");
   wcsncpy(record->serviceName, row.wideService.c_str(), 127);
   wcscpy(record->scopeName, L"http.server");
   wcsncpy(record->traceId, row.wideTraceId.c_str(), 32);
   wcsncpy(record->spanId, row.wideSpanId.c_str(), 16);
   record->body = wcsdup(row.wideBody.c_str());
   record->attributes.set(L"http.method", L"GET");
   record->attributes.set(L"http.route", L"/api/v1/items");
   record->attributes.set(L"host.name", L"web-1");
   return record;
}

double s_copyRate = 0;

bool StartReceiverDatabase()
{
   static bool started = [] {
      return StartReceiverBenchDatabase() && ConfigWriteStr(L"OTLP.Logs.EnableStorage", L"1", true) && ConfigWriteCLOB(L"OpenTelemetryLogParser", Rules().c_str(), true);
   }();
   return started;
}

void Truncate()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   DBQuery(hdb, L"TRUNCATE otel_log");
   DBConnectionPoolReleaseConnection(hdb);
}

double Seconds(std::chrono::steady_clock::time_point since)
{
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void ExpectAllStored(benchmark::State &state)
{
   if (CountRows(L"otel_log") != RECORDS || GetOtelLogCounters().dropped != 0 || GetOtelLogCounters().refused != 0)
      state.SkipWithError("records were lost");
}

void PostgresCopy(benchmark::State &state)
{
   if (PostgresMissing(state) || !StartReceiverDatabase())
      return;
   s_copyRate = RawCopyRate(state, "otel_log",
                            "id,log_timestamp,origin_timestamp,observed_timestamp,node_id,zone_uin,service_name,scope_name,"
                            "severity_number,severity_text,trace_id,span_id,flags,dropped_attributes_count,body,attributes",
                            RECORDS, [](int i) {
                               const Row &r = Rows()[i];
                               std::string ts = std::to_string(r.timestamp);
                               return std::to_string(i + 1) + '\t' + ts + '\t' + ts + '\t' + ts + '\t' + std::to_string(r.nodeId) +
                                      "\t0\t" + r.service + "\thttp.server\t9\tINFO\t" + r.traceId + '\t' + r.spanId + "\t0\t0\t" +
                                      r.body + '\t' + ATTRIBUTES + '\n';
                            });
}

// The rate of a load's records from the start of the threads to the last
// record written.
template <typename Offer> double ThroughReceiver(benchmark::State &state, Offer offer)
{
   double seconds = 0;
   for (auto _ : state)
   {
      state.PauseTiming();
      Truncate();
      state.ResumeTiming();
      auto start = std::chrono::steady_clock::now();
      StartOtelLogProcessing();
      offer();
      StopOtelLogProcessing();
      seconds += Seconds(start);
      state.PauseTiming();
      ExpectAllStored(state);
      state.ResumeTiming();
   }
   state.SetItemsProcessed(state.iterations() * RECORDS);
   return RECORDS * state.iterations() / seconds;
}

// Records queued at once: the receiver's own pace.
void ReceiverCapacity(benchmark::State &state)
{
   if (PostgresMissing(state) || !StartReceiverDatabase())
      return;
   double rate = ThroughReceiver(state, [] {
      for (const Row &r : Rows())
         QueueOtelLog(Record(r));
   });
   double ratio = (s_copyRate > 0) ? rate / s_copyRate : 0;
   state.counters["ratio_to_copy"] = ratio;
   fprintf(stderr, "otel-bench: receiver %.0f records/s, COPY %.0f records/s, ratio %.2f\n", rate, s_copyRate, ratio);
}

// 500 records every 10 ms.
void ReceiverOffered50k(benchmark::State &state)
{
   if (PostgresMissing(state) || !StartReceiverDatabase())
      return;
   const int perSlice = OFFERED_PER_SECOND / 100;
   int64_t maxDepth = 0;
   double rate = ThroughReceiver(state, [&] {
      auto start = std::chrono::steady_clock::now();
      auto nextSample = start;
      const std::vector<Row> &rows = Rows();
      for (int i = 0; i < RECORDS; i += perSlice)
      {
         std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (i / perSlice)));
         for (int j = i; j < std::min(i + perSlice, RECORDS); j++)
            QueueOtelLog(Record(rows[j]));
         if (std::chrono::steady_clock::now() < nextSample)
            continue;
         int64_t processor = GetOtelLogProcessorQueueSize(), writer = GetOtelLogWriterQueueSize();
         maxDepth = std::max(maxDepth, processor + writer);
         fprintf(stderr, "otel-bench: t=%.2fs processor=%lld writer=%lld\n", Seconds(start), static_cast<long long>(processor),
                 static_cast<long long>(writer));
         nextSample += std::chrono::milliseconds(250);
      }
   });
   state.counters["max_queue_depth"] = static_cast<double>(maxDepth);
   fprintf(stderr, "otel-bench: offered %d records/s, written %.0f records/s, deepest queues %lld\n", OFFERED_PER_SECOND, rate,
           static_cast<long long>(maxDepth));
}
} // namespace

BENCHMARK(PostgresCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ReceiverCapacity)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ReceiverOffered50k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
