// The metric export: a storage driver that the module registers itself
// when the server configuration names an endpoint. Every new value of a
// single-value item becomes one OTLP number data point (a gauge, or a sum
// for counters and simple deltas) with the owner as its resource, steered
// by the storage drivers' custom-attribute rules with "otel:ignore" as its
// own ignore name; a flush thread posts the queued points in batches as an
// ExportMetricsServiceRequest.
//
// Thread-safety: saveDCItemValue and getInternalMetric run on many threads
// at once, each point is built before the queue lock is taken; init and
// shutdown come from the server's start-up and shutdown.
#pragma once

#include "otlp-attributes.h"
#include "otlp-flush-queue.h"
#include "otlp-http-post.h"

#include <ovcore-dc-services-storage-driver.h>
#include <ovpdsd-attribute-rules.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum ExportPointKind : int32_t
{
   EXPORT_GAUGE = 0,
   EXPORT_DELTA_SUM = 1,
   EXPORT_CUMULATIVE_SUM = 2
};

struct ExportDataPoint
{
   uint32_t ownerId = 0;
   std::string serviceName;
   std::string hostName;
   std::string hostId;
   std::string metricName;
   std::string description;
   std::string unit;
   uint64_t time = 0;      // nanoseconds since 1970
   uint64_t startTime = 0; // nanoseconds; 0: none
   int32_t kind = EXPORT_GAUGE;
   bool monotonic = false;
   bool isInteger = false;
   int64_t intValue = 0;
   double doubleValue = 0;
   std::vector<OtlpAttribute> attributes;
};

class OtlpMetricExportDriver : public PerfDataStorageDriver
{
 public:
   OtlpMetricExportDriver();
   ~OtlpMetricExportDriver() override;

   const wchar_t *getName() override { return L"OTLP"; }
   bool init(Config *config) override;
   void shutdown() override;
   bool saveDCItemValue(DCItem *dci, Timestamp timestamp, Timestamp prevTimestamp, const wchar_t *value) override;
   int getInternalMetric(const wchar_t *metric, wchar_t *value) override;

 private:
   bool sendBatch(std::vector<ExportDataPoint> &batch);
   // False, with the reason logged, when the value is not sent.
   bool buildPoint(DCItem *dci, Timestamp timestamp, Timestamp prevTimestamp, const wchar_t *value, ExportDataPoint *point);

   std::string m_serviceName;
   AttributeRuleCache m_rules;
   std::unique_ptr<OtlpHttpSender> m_sender;
   std::shared_ptr<OtlpFlushQueue<ExportDataPoint>> m_queue;
};

// The serialised ExportMetricsServiceRequest of the batch: one resource per
// owner, one metric per owner, name, kind and unit. False when it cannot be
// serialised.
bool SerializeOtlpMetrics(const std::vector<ExportDataPoint> &batch, std::string *body);
