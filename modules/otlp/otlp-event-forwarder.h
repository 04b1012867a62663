// The event forwarder driver "otlp": each forwarded event becomes one
// OpenTelemetry log record, buffered and posted in batches by the driver's
// flush thread as an ExportLogsServiceRequest to the configured OTLP/HTTP
// logs endpoint. Events raised from received OpenTelemetry data are never
// sent back out.
//
// Thread-safety: the core calls forward and the health and count readers
// from the forwarder's worker thread; the flush thread sends alone.
#pragma once

#include "otlp-attributes.h"
#include "otlp-flush-queue.h"
#include "otlp-http-post.h"

#include <ovcore-events-forwarders.h>

#include <jansson.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Event;
class NetObj;

struct ForwardedLogRecord
{
   uint32_t sourceId = 0;
   std::string serviceName;
   std::string hostName;
   std::string hostId;
   std::string recipient;
   uint64_t time = 0;         // nanoseconds since 1970
   uint64_t observedTime = 0; // nanoseconds since 1970
   int32_t severityNumber = 0;
   std::string severityText;
   std::string body;
   std::vector<OtlpAttribute> attributes;
};

struct OtlpForwarderConfig
{
   OtlpHttpSettings http;
   std::string serviceName;
   OtlpFlushSettings flush;
};

// Null, with the error logged, when "endpoint" is missing, not a string or
// empty. Headers: the content type, the bearer token, then "headers".
std::unique_ptr<OtlpForwarderConfig> ReadOtlpForwarderConfig(json_t *configuration);

class OtlpEventForwarderDriver : public EventForwarderDriver
{
 public:
   explicit OtlpEventForwarderDriver(const OtlpForwarderConfig &config);
   ~OtlpEventForwarderDriver() override;

   // False when the flush thread cannot be started.
   bool start();

   bool forward(const Event *event, const wchar_t *recipient, const std::shared_ptr<NetObj> &source) override;
   bool checkHealth() override { return m_queue->lastDeliverySucceeded(); }
   uint32_t getFailureCount() override { return static_cast<uint32_t>(m_queue->failures()); }
   uint32_t getDroppedCount() override { return static_cast<uint32_t>(m_queue->dropped()); }

   ForwardedLogRecord buildRecord(const Event &event, const wchar_t *recipient, const std::shared_ptr<NetObj> &source) const;

 private:
   bool sendBatch(std::vector<ForwardedLogRecord> &batch);

   std::string m_serviceName;
   OtlpHttpSender m_sender;
   std::shared_ptr<OtlpFlushQueue<ForwardedLogRecord>> m_queue;
};

// The factory registered as "otlp": null, with the reason logged, when the
// configuration is unusable or the flush thread cannot be started.
EventForwarderDriver *CreateOtlpEventForwarder(json_t *configuration);

// The serialised ExportLogsServiceRequest of the batch: one resource per
// source object and recipient, in order of first appearance. False when
// it cannot be serialised.
bool SerializeOtlpLogs(const std::vector<ForwardedLogRecord> &batch, std::string *body);
